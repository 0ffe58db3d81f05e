// The real board through direct port I/O: ioperm on the two printer ports, then the
// processor's own IN and OUT instructions. Needs root and an x86 processor. Only the
// three registers of lpt1 (0x378) and lpt2 (0x278) are ever touched; any other
// address reads 0xFF and ignores writes.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ppdev.h"
#include "platform/real_port.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace platform {

namespace {

// Index 0 is lpt1, index 1 lpt2; the grant flags use the same order.
constexpr uint16_t kLptBase[2] = {0x378, 0x278};
constexpr unsigned long kRegisters = 3;

// What to do about a refused ioperm, for the user.
std::string ioperm_advice(int error) {
  std::string text = std::string("direct port I/O at 0x378: ") + std::strerror(error);
  if (error == ENOSYS)
    return text + ". This kernel offers no direct port I/O (a virtual machine, or built "
                  "without it): use --port=parport";
  // Has to precede the general EPERM answer below, which would tell a user who is already root to
  // use sudo.
  if (error == EPERM && direct_io_calls.geteuid() == 0)
    return text + ". The kernel refuses direct port I/O even to root (kernel lockdown, "
                  "Secure Boot, or a virtual machine): use --port=parport";
  if (error == EPERM || error == EACCES) return text + ". It needs root (sudo), or use --port=parport";
  return text + ". Use --port=parport";
}

#if defined(__x86_64__) || defined(__i386__)
int sys_ioperm(unsigned long from, unsigned long count, int on) { return ::ioperm(from, count, on); }
void sys_outb(uint8_t value, uint16_t port) { ::outb(value, port); }
uint8_t sys_inb(uint16_t port) { return ::inb(port); }
#endif

class DirectIoPort final : public PortIo {
 public:
  explicit DirectIoPort(const bool (&granted)[2]) : granted_{granted[0], granted[1]} {}

  // Idles a port before giving up its permission: once ioperm has withdrawn it, an OUT from user
  // space faults and the process gets SIGSEGV.
  ~DirectIoPort() override {
    for (int n = 0; n < 2; ++n) {
      if (!granted_[n]) continue;
      idle(n);
      direct_io_calls.ioperm(kLptBase[n], kRegisters, 0);
    }
  }

  void emergency_idle() override {
    for (int n = 0; n < 2; ++n)
      if (granted_[n]) idle(n);
  }

  void out(uint16_t address, uint8_t value) override {
    if (granted(address)) direct_io_calls.outb(value, address);
  }

  uint8_t in(uint16_t address) override {
    return granted(address) ? direct_io_calls.inb(address) : 0xFF;
  }

 private:
  // Turns the register offsets that write_idle_state passes into addresses: offset 2 on lpt2 is
  // 0x278 + 2 = 0x27A. It skips the granted check, so callers test granted_[n] first.
  static void idle(int n) {
    const uint16_t base = kLptBase[n];
    write_idle_state([base](uint8_t reg, uint8_t value) {
      direct_io_calls.outb(value, static_cast<uint16_t>(base + reg));
    });
  }

  // The upper bound is exclusive: with lpt1 granted, 0x37A (0x378 + 2) passes and 0x37B does not.
  bool granted(uint16_t address) const {
    for (int n = 0; n < 2; ++n)
      if (granted_[n] && address >= kLptBase[n] && address < kLptBase[n] + kRegisters) return true;
    return false;
  }

  bool granted_[2];
};

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
DirectIoCalls direct_io_calls{sys_ioperm, sys_outb, sys_inb, ::geteuid};
#else
// The null ioperm makes make_direct_io_port refuse before it builds a port, so the null outb and
// inb are not reached through one.
DirectIoCalls direct_io_calls{nullptr, nullptr, nullptr, ::geteuid};
#endif

// Succeeds once lpt1 is granted; lpt2 may be refused, and its registers then read 0xFF and drop
// writes. On failure port is left empty and error holds the message.
bool make_direct_io_port(std::unique_ptr<PortIo>& port, std::string& error) {
  port.reset();
  if (!direct_io_calls.ioperm) {
    error = "direct port I/O (--port=io) works only on x86 PCs: use --port=parport";
    return false;
  }
  bool granted[2] = {false, false};
  int lpt1_errno = 0;
  for (int n = 0; n < 2; ++n) {
    granted[n] = direct_io_calls.ioperm(kLptBase[n], kRegisters, 1) == 0;
    // Saved at once, because the ioperm call for lpt2 may overwrite errno before the message is
    // built.
    if (n == 0 && !granted[0]) lpt1_errno = errno;
  }
  if (!granted[0]) {
    error = ioperm_advice(lpt1_errno);
    // No DirectIoPort exists yet whose destructor would return the lpt2 permission, so it is
    // returned here.
    if (granted[1]) direct_io_calls.ioperm(kLptBase[1], kRegisters, 0);
    return false;
  }
  error.clear();
  port = std::make_unique<DirectIoPort>(granted);
  return true;
}

}  // namespace platform
