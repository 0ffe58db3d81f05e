// The real board through the Linux parallel-port driver (ppdev). Each printer port is
// a device file: lpt1 (0x378..0x37A) and lpt2 (0x278..0x27A). A port is claimed
// exclusively on first use and put at once into the board's idle state, because the
// driver's claim restores the printer idle state (control 0x0C), which on this board
// means Vcc and Vpp on. The idle state is written again before the port is released.
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/pit.h"
#include "platform/ppdev.h"
#include "platform/real_port.h"

namespace platform {

namespace {

int sys_open(const char* path, int flags) { return ::open(path, flags); }
int sys_ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }

constexpr uint16_t kLptBase[2] = {0x378, 0x278};
constexpr uint16_t kDataReg = 0, kStatusReg = 1, kControlReg = 2;

// What to do about an open() failure, for the user.
std::string open_advice(const std::string& path, int error) {
  if (error == EACCES || error == EPERM)
    return path + ": permission denied. Add yourself to the lp group (sudo usermod -aG lp $USER), "
                  "then log in again.";
  if (error == ENOENT || error == ENODEV || error == ENXIO)
    return path + ": no such parallel port. Load the kernel modules parport_pc and ppdev "
                  "(sudo modprobe parport_pc ppdev), or name another device file.";
  return path + ": " + std::strerror(error);
}

// What to do about a failed ioctl, for the user.
std::string ioctl_advice(const std::string& path, const char* name, int error) {
  std::string text = path + ": " + name + " failed: " + std::strerror(error);
  if (error == ENOTTY)
    text += ". " + path + " is not a parallel-port device (ppdev): name the ppdev file of the "
            "port, such as /dev/parport0";
  else if (error == ENXIO && std::strcmp(name, "PPCLAIM") == 0)
    text += ". Another driver holds the port: unload the printer driver (sudo modprobe -r lp) "
            "or stop the program that uses it";
  return text + ".";
}

class PpdevPort final : public PortIo {
 public:
  PpdevPort(const std::string& lpt1, const std::string& lpt2) {
    lpt_[0].path = lpt1;
    lpt_[1].path = lpt2;
  }

  ~PpdevPort() override {
    for (Lpt& lpt : lpt_) {
      if (lpt.fd >= 0) release(lpt);
      if (!lpt.error.empty()) std::fprintf(stderr, "tarn: %s\n", lpt.error.c_str());
    }
  }

  // Opens and claims one port; false with the message in lpt.error.
  bool claim(int n) {
    Lpt& lpt = lpt_[n];
    lpt.tried = true;
    lpt.fd = ppdev_calls.open(lpt.path.c_str(), O_RDWR | O_CLOEXEC);
    if (lpt.fd < 0) {
      lpt.error = open_advice(lpt.path, errno);
      return false;
    }
    if (!call(lpt, PPEXCL, nullptr, "PPEXCL") || !call(lpt, PPCLAIM, nullptr, "PPCLAIM")) {
      ppdev_calls.close(lpt.fd);
      lpt.fd = -1;
      return false;
    }
    if (!write_idle(lpt)) {
      ppdev_calls.ioctl(lpt.fd, PPRELEASE, nullptr);
      ppdev_calls.close(lpt.fd);
      lpt.fd = -1;
      return false;
    }
    lpt.claimed = 1;
    return true;
  }

  // The message of a failed claim, taken over by the caller (not repeated at the end).
  std::string take_error(int n) { return std::move(lpt_[n].error); }

  void emergency_idle() override {
    for (Lpt& lpt : lpt_) {
      if (!lpt.claimed) continue;
      const int fd = lpt.fd;
      write_idle_state([fd](uint8_t reg, uint8_t value) {
        ppdev_calls.ioctl(fd, reg == kControlReg ? PPWCONTROL : PPWDATA, &value);
      });
    }
  }

  void out(uint16_t address, uint8_t value) override {
    uint16_t reg = 0;
    Lpt* lpt = port_at(address, reg);
    if (!lpt) return;
    if (reg == kDataReg) call(*lpt, PPWDATA, &value, "PPWDATA");
    if (reg == kControlReg) call(*lpt, PPWCONTROL, &value, "PPWCONTROL");
  }

  uint8_t in(uint16_t address) override {
    uint16_t reg = 0;
    Lpt* lpt = port_at(address, reg);
    if (!lpt) return 0xFF;
    uint8_t value = 0xFF;
    const unsigned long request = reg == kStatusReg ? PPRSTATUS : reg == kDataReg ? PPRDATA : PPRCONTROL;
    if (!call(*lpt, request, &value, "read")) return 0xFF;
    return value;
  }

 private:
  struct Lpt {
    std::string path;
    int fd = -1;
    volatile std::sig_atomic_t claimed = 0;  // fd is claimed: the signal handler may write
    bool tried = false;
    std::string error;  // first failure, shown at the end when not shown at start
  };

  // The claimed port behind an I/O address, opened at its first use; null for
  // addresses of no port and for a port that cannot be opened (reads 0xFF, writes
  // go nowhere, so the board test finds no board there).
  Lpt* port_at(uint16_t address, uint16_t& reg) {
    for (int n = 0; n < 2; ++n) {
      if (address < kLptBase[n] || address > kLptBase[n] + kControlReg) continue;
      reg = address - kLptBase[n];
      Lpt& lpt = lpt_[n];
      if (!lpt.tried) claim(n);
      return lpt.fd >= 0 ? &lpt : nullptr;
    }
    return nullptr;
  }

  bool call(Lpt& lpt, unsigned long request, void* arg, const char* name) {
    if (ppdev_calls.ioctl(lpt.fd, request, arg) == 0) return true;
    if (lpt.error.empty()) lpt.error = ioctl_advice(lpt.path, name, errno);
    return false;
  }

  // The idle state through the driver; false when a write fails.
  bool write_idle(Lpt& lpt) {
    bool ok = true;
    write_idle_state([&](uint8_t reg, uint8_t value) {
      if (!ok) return;
      ok = reg == kControlReg ? call(lpt, PPWCONTROL, &value, "PPWCONTROL")
                              : call(lpt, PPWDATA, &value, "PPWDATA");
    });
    return ok;
  }

  // The idle state, then the port goes back to the driver.
  void release(Lpt& lpt) {
    lpt.claimed = 0;
    write_idle(lpt);
    call(lpt, PPRELEASE, nullptr, "PPRELEASE");
    ppdev_calls.close(lpt.fd);
    lpt.fd = -1;
  }

  Lpt lpt_[2];
};

}  // namespace

PpdevCalls ppdev_calls{sys_open, sys_ioctl, ::close};

void pause_tick() {
  RealClock clock;
  clock.wait_ticks(1);
}

bool make_ppdev_port(const std::string& lpt1, const std::string& lpt2,
                     std::unique_ptr<PortIo>& port, std::string& error) {
  port.reset();
  auto ppdev = std::make_unique<PpdevPort>(lpt1, lpt2);
  // The program starts on lpt1 and powers the board down there at once: claim it
  // now, so that a missing device or permission is reported before the screen starts.
  if (!ppdev->claim(0)) {
    error = ppdev->take_error(0);
    return false;
  }
  error.clear();
  port = std::move(ppdev);
  return true;
}

}  // namespace platform
