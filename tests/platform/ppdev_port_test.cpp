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
#include <sstream>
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
  // Each fake logs its call before it decides whether to fail, so a refused call shows up here
  // too. Tests clear the list to look at one phase by itself.
  std::vector<std::string> calls;
  // An ioctl is keyed by its bare name, without the descriptor, so a failure hits every port.
  // Direct port I/O uses keys such as "ioperm 378". An entry keeps failing until it is removed.
  std::map<std::string, int> fail;  // call name (or "open PATH") -> errno
  // Answer to every status read; it differs from the 0xFF expected of an address nobody serves, so
  // the two cannot be confused.
  uint8_t status = 0x5A;
  // The first successful open gets 3 and the second 4, which is how the expected lists tell lpt1
  // from lpt2.
  int next_fd = 3;
};
// The fakes are installed as plain functions and have no other way to reach the test's state. A
// port must be destroyed while this is still set, because closing it makes calls; ports local to a
// test body are gone before TearDown.
FakeSystem* fake = nullptr;

// Pads to two digits but does not cut longer values: 9 gives "09", 0x378 gives "378".
std::string hex(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02X", v);
  return s;
}

// Sets errno only when the call is listed to fail; otherwise errno keeps whatever it held, as with
// a real successful call.
bool failing(const std::string& name) {
  auto it = fake->fail.find(name);
  if (it == fake->fail.end()) return false;
  errno = it->second;
  return true;
}

int fake_open(const char* path, int flags) {
  // Masked to the access mode, so further flags such as O_CLOEXEC would not fail the check.
  EXPECT_EQ(flags & O_ACCMODE, O_RDWR);
  fake->calls.push_back(std::string("open ") + path);
  // Returns before next_fd moves, so a failed open uses up no descriptor number.
  if (failing(std::string("open ") + path)) return -1;
  return fake->next_fd++;
}

int fake_ioctl(int fd, unsigned long request, void* arg) {
  static const std::map<unsigned long, std::string> kNames = {
      {PPEXCL, "PPEXCL"},         {PPCLAIM, "PPCLAIM"},   {PPRELEASE, "PPRELEASE"},
      {PPWCONTROL, "PPWCONTROL"}, {PPWDATA, "PPWDATA"},   {PPRSTATUS, "PPRSTATUS"},
      {PPRDATA, "PPRDATA"},       {PPRCONTROL, "PPRCONTROL"}};
  // An unexpected request is logged as "ioctl?" and answered like the others, so it fails the
  // comparison with the expected calls instead of passing unnoticed.
  const std::string name = kNames.count(request) ? kNames.at(request) : "ioctl?";
  std::string call = name + " " + std::to_string(fd);
  // The argument is read only for the two requests that hand a byte in; PPEXCL, PPCLAIM and
  // PPRELEASE carry none.
  if (request == PPWCONTROL || request == PPWDATA) call += " " + hex(*static_cast<uint8_t*>(arg));
  fake->calls.push_back(call);
  if (failing(name)) return -1;
  if (request == PPRSTATUS) *static_cast<uint8_t*>(arg) = fake->status;
  return 0;
}

int fake_close(int fd) {
  fake->calls.push_back("close " + std::to_string(fd));
  return 0;
}

// The idle state as written to one port: control, data, then 19 zero bits shifted in.
std::vector<std::string> idle_calls(const std::string& control, const std::string& data) {
  // The prefixes bring the call name, the descriptor or address, and a trailing space, so the same
  // sequence serves ppdev ("PPWDATA 3 ") and direct I/O ("outb 378 "). It comes to 40 calls: 2
  // first, then 19 pairs in which data bit 0 goes up and down.
  std::vector<std::string> calls = {control + "09", data + "04"};
  for (int bit = 0; bit < 19; ++bit) {
    calls.push_back(data + "05");
    calls.push_back(data + "04");
  }
  return calls;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Swaps the backend's call table for the fakes around each test. GoogleTest builds a new fixture
// per test, so the log, the failures and the descriptor numbers start afresh.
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
  // The port, or null with the message in error.
  static std::unique_ptr<PortIo> make(std::string& error) {
    std::unique_ptr<PortIo> port;
    const bool made = platform::make_ppdev_port("/dev/parport0", "/dev/parport1", port, error);
    // The returned flag and the pointer must agree, so the tests need to check only the pointer.
    EXPECT_EQ(made, port != nullptr);
    return port;
  }
  FakeSystem sys;
  platform::PpdevCalls saved{};
};

TEST_F(PpdevTest, ClaimsLpt1AtOnceAndPutsTheBoardIdleBeforeAnythingElse) {
  // Starts non-empty to show that success clears the message.
  std::string error = "stale";
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(error, "");
  // The whole log is compared, so this also proves that /dev/parport1 is not opened at the start.
  EXPECT_EQ(sys.calls, joined({{"open /dev/parport0", "PPEXCL 3", "PPCLAIM 3"},
                               idle_calls("PPWCONTROL 3 ", "PPWDATA 3 ")}));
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
  // One below lpt1's data register, to catch a range check that is off by one.
  port->out(0x377, 0x22);
  EXPECT_EQ(port->in(0x379), 0x5A);
  EXPECT_EQ(port->in(0x3BC), 0xFF);
  // Seven accesses leave three calls: the writes to 0x379, 0x3BC and 0x377 and the read of 0x3BC
  // never reach the driver.
  EXPECT_THAT(sys.calls, ElementsAre("PPWDATA 3 55", "PPWCONTROL 3 0D", "PPRSTATUS 3"));
}

TEST_F(PpdevTest, Lpt2IsClaimedAndIdledAtItsFirstUse) {
  std::string error;
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  sys.calls.clear();
  port->out(0x27A, 0x0D);
  port->out(0x278, 0x01);
  // The write that triggered the claim is not lost: it goes out after the idle sequence, as the
  // first ordinary write to descriptor 4.
  EXPECT_EQ(sys.calls, joined({{"open /dev/parport1", "PPEXCL 4", "PPCLAIM 4"},
                               idle_calls("PPWCONTROL 4 ", "PPWDATA 4 "),
                               {"PPWCONTROL 4 0D", "PPWDATA 4 01"}}));
}

TEST_F(PpdevTest, ClosingIdlesAndReleasesEveryClaimedPort) {
  std::string error;
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  // A read is enough to claim lpt2, so closing has two ports to deal with.
  port->in(0x279);
  sys.calls.clear();
  port.reset();
  // Idling has to come before PPRELEASE, while the port is still claimed. Each port is finished
  // completely before the next one begins.
  EXPECT_EQ(sys.calls, joined({idle_calls("PPWCONTROL 3 ", "PPWDATA 3 "), {"PPRELEASE 3", "close 3"},
                               idle_calls("PPWCONTROL 4 ", "PPWDATA 4 "), {"PPRELEASE 4", "close 4"}}));
}

// What a signal handler writes: the idle state, address register included, on every
// claimed port and only there.
TEST_F(PpdevTest, EmergencyIdlesEveryClaimedPortWithTheAddressShiftedToZero) {
  sys.fail["open /dev/parport1"] = ENOENT;
  std::string error;
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  port->in(0x279);  // lpt2 cannot be opened
  // Takes lpt1 out of the idle state, so the writes that follow have something to undo.
  port->out(0x37A, 0x04);
  sys.calls.clear();
  port->emergency_idle();
  // No PPRELEASE or close here: the emergency path only writes registers and leaves the port
  // claimed.
  EXPECT_EQ(sys.calls, idle_calls("PPWCONTROL 3 ", "PPWDATA 3 "));
  sys.fail.clear();
  ::testing::internal::CaptureStderr();
  // Closing reports the lpt2 that could not be opened; the capture keeps that out of the test's
  // output.
  port.reset();
  ::testing::internal::GetCapturedStderr();
  sys.calls.clear();
}

struct StartFailure {
  const char* failing_call;
  int error_number;
  std::vector<std::string> message_parts;
  // The full log up to the failure and the clean-up after it.
  std::vector<std::string> calls;
};

TEST_F(PpdevTest, AFailedStartNamesTheFileAndWhatToDoAndLeavesNothingOpen) {
  // The clean-up depends on how far the start got. A failed open leaves nothing to close, a failed
  // PPEXCL or PPCLAIM needs a close but no PPRELEASE, and a failed first idle write needs both.
  const StartFailure cases[] = {
      {"open /dev/parport0", EACCES, {"/dev/parport0", "lp group", "sudo usermod -aG lp $USER", "log in again"},
       {"open /dev/parport0"}},
      {"open /dev/parport0", ENOENT, {"/dev/parport0", "parport_pc", "ppdev"}, {"open /dev/parport0"}},
      {"open /dev/parport0", ENODEV, {"/dev/parport0", "parport_pc", "ppdev"}, {"open /dev/parport0"}},
      {"PPEXCL", EBUSY, {"/dev/parport0", "PPEXCL"}, {"open /dev/parport0", "PPEXCL 3", "close 3"}},
      {"PPEXCL", ENOTTY, {"/dev/parport0", "PPEXCL", "not a parallel-port device"},
       {"open /dev/parport0", "PPEXCL 3", "close 3"}},
      {"PPCLAIM", ENXIO, {"/dev/parport0", "PPCLAIM", "printer driver", "modprobe -r lp"},
       {"open /dev/parport0", "PPEXCL 3", "PPCLAIM 3", "close 3"}},
      {"PPCLAIM", EBUSY, {"/dev/parport0", "PPCLAIM", "Device or resource busy"},
       {"open /dev/parport0", "PPEXCL 3", "PPCLAIM 3", "close 3"}},
      {"PPWCONTROL", EIO, {"/dev/parport0", "PPWCONTROL"},
       {"open /dev/parport0", "PPEXCL 3", "PPCLAIM 3", "PPWCONTROL 3 09", "PPRELEASE 3", "close 3"}},
  };
  for (const StartFailure& c : cases) {
    SCOPED_TRACE(std::string(c.failing_call) + " errno " + std::to_string(c.error_number));
    // Assigned in place, so `fake` still points at it, and every case opens as descriptor 3 again.
    sys = FakeSystem{};
    sys.fail[c.failing_call] = c.error_number;
    std::string error;
    EXPECT_EQ(make(error), nullptr);
    for (const std::string& part : c.message_parts) EXPECT_THAT(error, HasSubstr(part));
    // The printer driver is to blame only where the claim found the port taken.
    if (c.error_number != ENXIO) {
      EXPECT_THAT(error, ::testing::Not(HasSubstr("printer driver")));
    }
    if (c.error_number != ENOTTY) {
      EXPECT_THAT(error, ::testing::Not(HasSubstr("not a parallel-port")));
    }
    EXPECT_EQ(sys.calls, c.calls);
  }
}

TEST_F(PpdevTest, AMissingLpt2LooksLikeAPortWithoutBoardAndIsExplainedAtTheEnd) {
  sys.fail["open /dev/parport1"] = ENOENT;
  std::string error;
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  // The same 0xFF as for an address outside both ports; the failed open is not reported to the
  // caller.
  EXPECT_EQ(port->in(0x279), 0xFF);
  port->out(0x27A, 0x0D);
  port->in(0x279);  // tried once only
  EXPECT_EQ(port->in(0x379), 0x5A);  // lpt1 unaffected
  ::testing::internal::CaptureStderr();
  port.reset();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, HasSubstr("/dev/parport1"));
  EXPECT_THAT(said, HasSubstr("ppdev"));
  int opens = 0;
  // Adds 1 for each exact match. Three accesses to lpt2 must have led to a single attempt.
  for (const std::string& call : sys.calls) opens += call == "open /dev/parport1";
  EXPECT_EQ(opens, 1);
}

// --- direct port I/O ---

int fake_ioperm(unsigned long from, unsigned long count, int on) {
  fake->calls.push_back("ioperm " + hex(from) + " " + std::to_string(count) + " " +
                        std::to_string(on));
  // Keyed by the first address alone, so a listed failure would hit both granting and giving back
  // that range.
  return failing("ioperm " + hex(from)) ? -1 : 0;
}
// outb takes the value first, but the log puts the port first so that "outb 37A " can serve as a
// prefix for idle_calls.
void fake_outb(uint8_t value, uint16_t port) { fake->calls.push_back("outb " + hex(port) + " " + hex(value)); }
// Answers for any port, so a 0xFF seen by a test must come from the backend's own address filter.
uint8_t fake_inb(uint16_t port) {
  fake->calls.push_back("inb " + hex(port));
  return fake->status;
}
// Outlives a single test, so a test that changes it has to put 1000 back.
uid_t fake_euid = 1000;
uid_t fake_geteuid() { return fake_euid; }

class DirectIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &sys;
    saved = platform::direct_io_calls;
    platform::direct_io_calls = {fake_ioperm, fake_outb, fake_inb, fake_geteuid};
  }
  void TearDown() override {
    platform::direct_io_calls = saved;
    fake = nullptr;
  }
  // The port, or null with the message in error.
  static std::unique_ptr<PortIo> make(std::string& error) {
    std::unique_ptr<PortIo> port;
    const bool made = platform::make_direct_io_port(port, error);
    EXPECT_EQ(made, port != nullptr);
    return port;
  }
  FakeSystem sys;
  platform::DirectIoCalls saved{};
};

TEST_F(DirectIoTest, TouchesOnlyThePrinterPortRegistersAndIdlesThemAtTheEnd) {
  std::string error;
  auto port = make(error);
  ASSERT_NE(port, nullptr);
  // Unlike ppdev, both ports are requested at the start, three registers each: 0x378 to 0x37A and
  // 0x278 to 0x27A.
  EXPECT_THAT(sys.calls, ElementsAre("ioperm 378 3 1", "ioperm 278 3 1"));
  sys.calls.clear();
  port->out(0x37A, 0x0D);
  port->out(0x27A, 0x0D);
  // The first address past lpt1's three registers.
  port->out(0x37B, 0x01);
  port->out(0x3F8, 0x01);
  EXPECT_EQ(port->in(0x379), 0x5A);
  EXPECT_EQ(port->in(0x3BD), 0xFF);
  EXPECT_THAT(sys.calls, ElementsAre("outb 37A 0D", "outb 27A 0D", "inb 379"));
  sys.calls.clear();
  port->emergency_idle();
  EXPECT_EQ(sys.calls, joined({idle_calls("outb 37A ", "outb 378 "), idle_calls("outb 27A ", "outb 278 ")}));
  sys.calls.clear();
  port.reset();
  // Each range is idled before its permission is given back, since the idle writes need that
  // permission.
  EXPECT_EQ(sys.calls, joined({idle_calls("outb 37A ", "outb 378 "), {"ioperm 378 3 0"},
                               idle_calls("outb 27A ", "outb 278 "), {"ioperm 278 3 0"}}));
}

TEST_F(DirectIoTest, WithoutPermissionOrOffX86ItSaysWhy) {
  struct Refusal {
    int error_number;
    uid_t euid;
    const char* said;      // the message says this
    const char* not_said;  // and not this
  };
  // For EPERM the advice depends on the user: root is not told to become root. For ENOSYS the user
  // makes no difference.
  const Refusal cases[] = {
      {EPERM, 1000, "needs root", "lockdown"},
      {EPERM, 0, "even to root", "needs root"},
      {ENOSYS, 0, "offers no direct port I/O", "needs root"},
      {ENOSYS, 1000, "offers no direct port I/O", "needs root"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::to_string(c.error_number) + " as uid " + std::to_string(c.euid));
    sys = FakeSystem{};
    sys.fail["ioperm 378"] = c.error_number;
    fake_euid = c.euid;
    std::string error;
    EXPECT_EQ(make(error), nullptr);
    EXPECT_THAT(error, HasSubstr(c.said));
    EXPECT_THAT(error, ::testing::Not(HasSubstr(c.not_said)));
    EXPECT_THAT(error, HasSubstr("--port=parport"));
    // The second range is requested even though the first was refused. Only the granted one is
    // given back, and no register is written on the way out.
    EXPECT_THAT(sys.calls, ElementsAre("ioperm 378 3 1", "ioperm 278 3 1", "ioperm 278 3 0"));
  }
  fake_euid = 1000;
  std::string error;

  // A null entry stands for a platform without the call. TearDown puts the whole table back.
  platform::direct_io_calls.ioperm = nullptr;
  EXPECT_EQ(make(error), nullptr);
  EXPECT_THAT(error, HasSubstr("x86"));
}

// --- real-time requests ---

struct RealtimeCase {
  int sched_errno;  // 0: granted
  int mlock_errno;
  std::vector<std::string> note_parts;  // empty: no note
  uid_t euid = 1000;
  // Text the note must not contain; empty means there is nothing to check.
  const char* not_in_note = "";
};

TEST(Realtime, AsksForFifoSchedulingAndLockedMemoryAndSaysWhatWasRefused) {
  // Static so that the lambdas below can use them without a capture; a lambda that captures does
  // not convert to a function pointer.
  static int sched_errno, mlock_errno, policy, priority, flags;
  static uid_t euid;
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
      },
      [] { return euid; }};
  const RealtimeCase cases[] = {
      {0, 0, {}},
      {EPERM, 0, {"real-time scheduling", "Operation not permitted"}},
      {0, ENOMEM, {"locked memory"}},
      {EPERM, EPERM, {"real-time scheduling", "locked memory", "README", "lp group"}, 1000, "capability"},
      // Root refused: a capability or a limit is missing, running as root is no advice.
      {EPERM, EPERM, {"real-time scheduling", "CAP_SYS_NICE", "ulimit -r"}, 0, "README"},
      {0, EPERM, {"locked memory", "CAP_IPC_LOCK", "ulimit -l"}, 0, "run as root"},
  };
  for (const RealtimeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sched_errno) + "/" + std::to_string(c.mlock_errno));
    sched_errno = c.sched_errno;
    mlock_errno = c.mlock_errno;
    euid = c.euid;
    std::string note = "stale";
    // True only when both requests were granted; one refusal is enough for false and a note.
    EXPECT_EQ(platform::request_realtime(note), c.note_parts.empty());
    EXPECT_EQ(policy, SCHED_FIFO);
    // Linux accepts SCHED_FIFO only with a priority of at least 1.
    EXPECT_GT(priority, 0);
    EXPECT_EQ(flags, MCL_CURRENT | MCL_FUTURE);
    if (c.note_parts.empty()) {
      EXPECT_EQ(note, "");
    }
    // The words as they read, across the line breaks.
    std::string flat = note;
    // Joins continuation lines: the newline and six spaces, seven characters, become one space, so
    // a phrase split by wrapping is still found. The six spaces match the width of "tarn: ".
    for (size_t at; (at = flat.find("\n      ")) != std::string::npos;) flat.replace(at, 7, " ");
    for (const std::string& part : c.note_parts) EXPECT_THAT(flat, HasSubstr(part));
    if (*c.not_in_note) {
      EXPECT_THAT(flat, ::testing::Not(HasSubstr(c.not_in_note)));
    }
    if (!c.note_parts.empty()) {
      // Lines for "tarn: " to go in front of, 79 columns with it; what it risks.
      EXPECT_THAT(note, ::testing::Not(HasSubstr("tarn:")));
      EXPECT_THAT(flat, HasSubstr("AT29C sector load"));
      // The prefix is added before measuring because it lengthens the first line.
      std::istringstream printed("tarn: " + note);
      for (std::string line; std::getline(printed, line);) EXPECT_LE(line.size(), 79u) << line;
    }
    if (c.sched_errno == 0) {
      EXPECT_THAT(note, ::testing::Not(HasSubstr("scheduling")));
    }
  }
  // There is no fixture here, so the table is restored by hand.
  platform::realtime_calls = saved;
}

}  // namespace
