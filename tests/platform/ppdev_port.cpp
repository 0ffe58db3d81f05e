// The real-board backends against fakes of their system calls: the order in which a
// ppdev port is claimed, idled, used and released, direct port I/O's address
// filter, the real-time requests, and the messages when something is missing.
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ppdev.h"
#include "platform/real_port.h"
#include "platform/realtime.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using platform::PortIo;

// Every system call the backends make, as text ("PPWDATA 3 55"), and the failures
// to answer with.
struct FakeSystem {
  // In the order made, a refused call included, so one comparison with the list checks order,
  // arguments and that nothing extra was done.
  std::vector<std::string> calls;
  // The key must be spelled as each fake looks it up: "open /dev/parport1" with the path,
  // "PPCLAIM" without the descriptor, "ioperm 378" with the address in hex.
  std::map<std::string, int> fail;  // call name (or "open PATH") -> errno
  // Differs from 0xFF, the value expected from a port that is absent or filtered out, so a test
  // can tell a real read from none.
  uint8_t status = 0x5A;
  // The first successful open gets 3 and the second 4, the numbers written into the expected
  // calls; a failed open uses none up.
  int next_fd = 3;
};
// The fakes are free functions with no context argument, so they find the current test's record
// here. It must be set before any of them runs; the fixtures set it in SetUp and clear it in
// TearDown.
FakeSystem* fake = nullptr;

// Pads to two digits and lets longer values grow: 9 gives "09", 0x378 gives "378".
std::string hex(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02X", v);
  return s;
}

// Sets errno only when a failure is scripted; the caller must then return its own failure value.
bool failing(const std::string& name) {
  auto it = fake->fail.find(name);
  if (it == fake->fail.end()) return false;
  errno = it->second;
  return true;
}

int fake_open(const char* path, int flags) {
  // Only the access mode is compared, so further open flags do not matter to this check.
  EXPECT_EQ(flags & O_ACCMODE, O_RDWR);
  fake->calls.push_back(std::string("open ") + path);
  if (failing(std::string("open ") + path)) return -1;
  return fake->next_fd++;
}

int fake_ioctl(int fd, unsigned long request, void* arg) {
  static const std::map<unsigned long, std::string> kNames = {
      {PPEXCL, "PPEXCL"},         {PPCLAIM, "PPCLAIM"},   {PPRELEASE, "PPRELEASE"},
      {PPWCONTROL, "PPWCONTROL"}, {PPWDATA, "PPWDATA"},   {PPRSTATUS, "PPRSTATUS"},
      {PPRDATA, "PPRDATA"},       {PPRCONTROL, "PPRCONTROL"}};
  const std::string name = kNames.count(request) ? kNames.at(request) : "ioctl?";
  std::string call = name + " " + std::to_string(fd);
  // Only the two write requests have their argument read, which keeps the fake from dereferencing
  // it for requests such as PPCLAIM.
  if (request == PPWCONTROL || request == PPWDATA) call += " " + hex(*static_cast<uint8_t*>(arg));
  fake->calls.push_back(call);
  // Looked up by name alone, so a scripted ioctl failure hits whichever port makes the request.
  if (failing(name)) return -1;
  if (request == PPRSTATUS) *static_cast<uint8_t*>(arg) = fake->status;
  return 0;
}

int fake_close(int fd) {
  fake->calls.push_back("close " + std::to_string(fd));
  return 0;
}

class PpdevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &sys;
    saved = platform::ppdev_calls;
    platform::ppdev_calls = {fake_open, fake_ioctl, fake_close};
  }
  void TearDown() override {
    platform::ppdev_calls = saved;
    fake = nullptr;
  }
  std::unique_ptr<PortIo> make(std::string& error) {
    return platform::make_ppdev_port("/dev/parport0", "/dev/parport1", error);
  }
  // A fresh one for each test. A port held in a local of the test body is destroyed before
  // TearDown, so its closing calls still land here.
  FakeSystem sys;
  platform::PpdevCalls saved{};
};

TEST_F(PpdevTest, ClaimsLpt1AtOnceAndPutsTheBoardIdleBeforeAnythingElse) {
  // Starts non-empty to show that a successful start clears the message.
  std::string error = "stale";
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(error, "");
  EXPECT_THAT(sys.calls, ElementsAre("open /dev/parport0", "PPEXCL 3", "PPCLAIM 3",
                                     "PPWCONTROL 3 09", "PPWDATA 3 04"));
}

TEST_F(PpdevTest, RegistersMapToTheirIoctlsAndOtherAddressesReachNothing) {
  std::string error;
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  sys.calls.clear();
  port->out(0x378, 0x55);
  port->out(0x37A, 0x0D);
  port->out(0x379, 0x11);  // the status register takes no writes
  port->out(0x3BC, 0x22);
  port->out(0x377, 0x22);
  EXPECT_EQ(port->in(0x379), 0x5A);
  // Answered with 0xFF and no system call, as the list below confirms.
  EXPECT_EQ(port->in(0x3BC), 0xFF);
  EXPECT_THAT(sys.calls, ElementsAre("PPWDATA 3 55", "PPWCONTROL 3 0D", "PPRSTATUS 3"));
}

TEST_F(PpdevTest, Lpt2IsClaimedAndIdledAtItsFirstUse) {
  std::string error;
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  sys.calls.clear();
  // This one write triggers the whole opening sequence; the idle values 09 and 04 go out before
  // the requested 0D.
  port->out(0x27A, 0x0D);
  port->out(0x278, 0x01);
  EXPECT_THAT(sys.calls, ElementsAre("open /dev/parport1", "PPEXCL 4", "PPCLAIM 4",
                                     "PPWCONTROL 4 09", "PPWDATA 4 04", "PPWCONTROL 4 0D",
                                     "PPWDATA 4 01"));
}

TEST_F(PpdevTest, ClosingIdlesAndReleasesEveryClaimedPort) {
  std::string error;
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  // A read is enough to claim the second port, so that there are two to close.
  port->in(0x279);
  sys.calls.clear();
  port.reset();
  EXPECT_THAT(sys.calls, ElementsAre("PPWCONTROL 3 09", "PPWDATA 3 04", "PPRELEASE 3", "close 3",
                                     "PPWCONTROL 4 09", "PPWDATA 4 04", "PPRELEASE 4",
                                     "close 4"));
}

struct StartFailure {
  const char* failing_call;
  int error_number;
  std::vector<std::string> message_parts;
  // The complete list, which also shows the clean-up: a failed PPCLAIM is followed by close alone,
  // a failed PPWCONTROL by PPRELEASE and close.
  std::vector<std::string> calls;
};

TEST_F(PpdevTest, AFailedStartNamesTheFileAndWhatToDoAndLeavesNothingOpen) {
  const StartFailure cases[] = {
      {"open /dev/parport0", EACCES, {"/dev/parport0", "lp group", "sudo usermod -aG lp $USER", "log in again"},
       {"open /dev/parport0"}},
      {"open /dev/parport0", ENOENT, {"/dev/parport0", "parport_pc", "ppdev"}, {"open /dev/parport0"}},
      {"open /dev/parport0", ENODEV, {"/dev/parport0", "parport_pc", "ppdev"}, {"open /dev/parport0"}},
      {"PPEXCL", EBUSY, {"/dev/parport0", "PPEXCL"}, {"open /dev/parport0", "PPEXCL 3", "close 3"}},
      {"PPCLAIM", ENXIO, {"/dev/parport0", "PPCLAIM", "lp"},
       {"open /dev/parport0", "PPEXCL 3", "PPCLAIM 3", "close 3"}},
      {"PPWCONTROL", EIO, {"/dev/parport0", "PPWCONTROL"},
       {"open /dev/parport0", "PPEXCL 3", "PPCLAIM 3", "PPWCONTROL 3 09", "PPRELEASE 3", "close 3"}},
  };
  for (const StartFailure& c : cases) {
    SCOPED_TRACE(std::string(c.failing_call) + " errno " + std::to_string(c.error_number));
    // Assigned in place because `fake` points at this object; it also sets next_fd back to 3,
    // which every row expects.
    sys = FakeSystem{};
    sys.fail[c.failing_call] = c.error_number;
    std::string error;
    EXPECT_EQ(make(error), nullptr);
    for (const std::string& part : c.message_parts) EXPECT_THAT(error, HasSubstr(part));
    EXPECT_EQ(sys.calls, c.calls);
  }
}

TEST_F(PpdevTest, AMissingLpt2LooksLikeAPortWithoutBoardAndIsExplainedAtTheEnd) {
  sys.fail["open /dev/parport1"] = ENOENT;
  std::string error;
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->in(0x279), 0xFF);
  port->out(0x27A, 0x0D);
  port->in(0x279);  // tried once only
  EXPECT_EQ(port->in(0x379), 0x5A);  // lpt1 unaffected
  ::testing::internal::CaptureStderr();
  // The explanation is printed when the port is destroyed, so the capture has to begin before
  // this.
  port.reset();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, HasSubstr("/dev/parport1"));
  EXPECT_THAT(said, HasSubstr("ppdev"));
  int opens = 0;
  for (const std::string& call : sys.calls) opens += call == "open /dev/parport1";
  EXPECT_EQ(opens, 1);
}

// --- direct port I/O ---

int fake_ioperm(unsigned long from, unsigned long count, int on) {
  fake->calls.push_back("ioperm " + hex(from) + " " + std::to_string(count) + " " +
                        std::to_string(on));
  // The key leaves out count and on/off, so a scripted failure would refuse giving the range back
  // as well as asking for it.
  return failing("ioperm " + hex(from)) ? -1 : 0;
}
void fake_outb(uint8_t value, uint16_t port) { fake->calls.push_back("outb " + hex(port) + " " + hex(value)); }
uint8_t fake_inb(uint16_t port) {
  fake->calls.push_back("inb " + hex(port));
  return fake->status;
}

class DirectIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &sys;
    saved = platform::direct_io_calls;
    platform::direct_io_calls = {fake_ioperm, fake_outb, fake_inb};
  }
  void TearDown() override {
    platform::direct_io_calls = saved;
    fake = nullptr;
  }
  FakeSystem sys;
  platform::DirectIoCalls saved{};
};

// Three registers from each base are requested at the start, for both ports, so 37B is the first
// address past the range. At the end each port is idled before its permission is dropped, since
// the writes need it.
TEST_F(DirectIoTest, TouchesOnlyThePrinterPortRegistersAndIdlesThemAtTheEnd) {
  std::string error;
  auto port = platform::make_direct_io_port(error);
  ASSERT_NE(port, nullptr);
  EXPECT_THAT(sys.calls, ElementsAre("ioperm 378 3 1", "ioperm 278 3 1"));
  sys.calls.clear();
  port->out(0x37A, 0x0D);
  port->out(0x27A, 0x0D);
  port->out(0x37B, 0x01);
  port->out(0x3F8, 0x01);
  EXPECT_EQ(port->in(0x379), 0x5A);
  EXPECT_EQ(port->in(0x3BD), 0xFF);
  port.reset();
  EXPECT_THAT(sys.calls, ElementsAre("outb 37A 0D", "outb 27A 0D", "inb 379", "outb 37A 09",
                                     "outb 378 04", "ioperm 378 3 0", "outb 27A 09", "outb 278 04",
                                     "ioperm 278 3 0"));
}

TEST_F(DirectIoTest, WithoutPermissionOrOffX86ItSaysWhy) {
  sys.fail["ioperm 378"] = EPERM;
  std::string error;
  EXPECT_EQ(platform::make_direct_io_port(error), nullptr);
  EXPECT_THAT(error, HasSubstr("root"));
  EXPECT_THAT(error, HasSubstr("--port=parport"));
  // The second range is still requested after the first is refused, then given back. No outb
  // appears, as nothing may be written on a failed start.
  EXPECT_THAT(sys.calls, ElementsAre("ioperm 378 3 1", "ioperm 278 3 1", "ioperm 278 3 0"));

  // A null entry stands for a machine without port I/O; TearDown puts the saved table back.
  platform::direct_io_calls.ioperm = nullptr;
  EXPECT_EQ(platform::make_direct_io_port(error), nullptr);
  EXPECT_THAT(error, HasSubstr("x86"));
}

// --- real-time requests ---

struct RealtimeCase {
  int sched_errno;  // 0: granted
  int mlock_errno;
  std::vector<std::string> note_parts;  // empty: no note
};

TEST(Realtime, AsksForFifoSchedulingAndLockedMemoryAndSaysWhatWasRefused) {
  // Static, so the lambdas below can use them without a capture.
  static int sched_errno, mlock_errno, policy, priority, flags;
  const platform::RealtimeCalls saved = platform::realtime_calls;
  platform::realtime_calls = {
      [](pid_t, int p, const sched_param* param) {
        policy = p;
        priority = param->sched_priority;
        errno = sched_errno;
        return sched_errno ? -1 : 0;
      },
      [](int f) {
        flags = f;
        errno = mlock_errno;
        return mlock_errno ? -1 : 0;
      }};
  const RealtimeCase cases[] = {
      {0, 0, {}},
      {EPERM, 0, {"real-time scheduling", "Operation not permitted"}},
      {0, ENOMEM, {"locked memory"}},
      {EPERM, EPERM, {"real-time scheduling", "locked memory"}},
  };
  for (const RealtimeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sched_errno) + "/" + std::to_string(c.mlock_errno));
    sched_errno = c.sched_errno;
    mlock_errno = c.mlock_errno;
    // A run with both requests granted must empty this.
    std::string note = "stale";
    platform::request_realtime(note);
    EXPECT_EQ(policy, SCHED_FIFO);
    EXPECT_GT(priority, 0);
    EXPECT_EQ(flags, MCL_CURRENT | MCL_FUTURE);
    if (c.note_parts.empty()) {
      EXPECT_EQ(note, "");
    }
    for (const std::string& part : c.note_parts) EXPECT_THAT(note, HasSubstr(part));
    // With only the memory lock refused, the note must not blame scheduling too.
    if (c.sched_errno == 0) {
      EXPECT_THAT(note, ::testing::Not(HasSubstr("scheduling")));
    }
  }
  // Reached even after a failed check, because the loop uses only EXPECT macros, which do not
  // leave the test.
  platform::realtime_calls = saved;
}

}  // namespace
