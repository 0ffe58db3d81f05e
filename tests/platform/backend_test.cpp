// Starting and stopping the port backends, and the simulated socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/backend.h"
#include "platform/direct_path.h"
#include "platform/pit.h"
#include "platform/port_io.h"
#include "platform/sim_port.h"
#include "platform/socket.h"
#include "sim/chip.h"

namespace {

// A missing or unreadable file gives an empty string, since the iterators of a failed stream
// compare equal at once. A comparison with expected bytes therefore also fails when the file is
// not there.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// bytes are in the file before the next line runs.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The backend is global state, so TearDown stops it even when an ASSERT left the test early. Tests
// that stop it themselves make this a second stop, which must cope with nothing running.
struct Backend : ::testing::Test {
  // A prefix for file names, not a directory: a test appends its own name straight after the last
  // underscore. The process id keeps test processes running side by side apart.
  std::string dir = ::testing::TempDir() + "tarn_backend_" + std::to_string(getpid()) + "_";
  void TearDown() override { stop(); }
  // Default options select the simulated board, without a trace, a fixed socket or real-time
  // pacing; tests change single fields from there.
  static platform::BackendOptions sim() { return {}; }
  // The message of a start or a stop, "" when it worked (and only then).
  static std::string start(const platform::BackendOptions& o) {
    // Starting from a non-empty text proves that a successful start clears the message. If it left
    // the string alone, the comparison below would fail.
    std::string error = "stale";
    const bool started = platform::backend_start(o, error);
    EXPECT_EQ(started, error.empty()) << error;
    return error;
  }
  static std::string stop() {
    std::string error = "stale";
    const bool stopped = platform::backend_stop(error);
    EXPECT_EQ(stopped, error.empty()) << error;
    return error;
  }
};

TEST_F(Backend, SimulatedBoardAnswersAtLpt1WithVirtualTime) {
  ASSERT_EQ(Backend::start(sim()), "");
  sim::Board* board = platform::sim_board();
  ASSERT_NE(board, nullptr);
  // The top two status bits are masked out and only the low six are checked. The unanswered port
  // on the next line reads as all ones.
  EXPECT_EQ(platform::port_in(0x379) & 0x3F, 0x3F);
  EXPECT_EQ(platform::port_in(0x279), 0xFF);
  // 0x0D differs from the idle value 0x09 in bit 2, the one that turns Vcc on.
  platform::port_out(0x37A, 0x0D);
  EXPECT_TRUE(board->lines().vcc);
  // Taken after the port write, because an access advances the board's clock too. Only the delay
  // lies between the two readings, so they can be compared exactly.
  const sim::Time t0 = board->now();
  pit_delay(30000);
  EXPECT_EQ(board->now() - t0, platform::ticks_to_ns(30000));

  stop();
  EXPECT_EQ(platform::sim_board(), nullptr);
  EXPECT_EQ(platform::port_in(0x379), 0xFF);  // nothing behind the port any more
}

// --realtime: a wait ends only when the real time has caught up with the board's,
// port accesses (1 us each on the board) included.
TEST_F(Backend, RealtimeWaitsAreNeverShorterThanTheBoardsTime) {
  platform::BackendOptions o = sim();
  o.realtime = true;
  platform::RealClock real;
  const uint64_t real0 = real.now_ns();  // before the board exists: its time starts at 0
  ASSERT_EQ(Backend::start(o), "");
  sim::Board* board = platform::sim_board();
  ASSERT_NE(board, nullptr);
  const sim::Time sim0 = board->now();
  // 2000 writes at 1 us add 2 ms to the board's time, and the 1194 ticks below add about 1 ms
  // more, so real time has some 3 ms to catch up with.
  for (int i = 0; i < 2000; ++i) platform::port_out(0x378, static_cast<uint8_t>(i));
  pit_delay(1194);
  EXPECT_GE(real.now_ns() - real0, board->now());
  // Checks the board's clock by itself: if it stood still, the comparison with real time above
  // would pass without proving anything.
  EXPECT_GE(board->now() - sim0, platform::ticks_to_ns(1194) + 2000 * 1000);
  stop();
}

// Real time spent idle is not banked: after a pause, a wait still lasts its time, and
// port accesses without waits do not run ahead of the real time by more than the slack.
TEST_F(Backend, RealtimeIdleTimeDoesNotShortenLaterWork) {
  platform::BackendOptions o = sim();
  o.realtime = true;
  ASSERT_EQ(start(o), "");
  sim::Board* board = platform::sim_board();
  ASSERT_NE(board, nullptr);
  platform::RealClock real;
  // Real time is now 30 ms ahead of the board's. If that lead counted as credit, the 10 ms wait
  // below would return at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // idle, as at the menu

  // This local variable hides the fixture's start() for the rest of the test.
  uint64_t start = real.now_ns();
  pit_delay(11932);  // 10 ms
  EXPECT_GE(real.now_ns() - start, platform::ticks_to_ns(11932));

  // A second idle stretch, because the wait above has used its own time; the burst of writes must
  // not live on a lead either.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  start = real.now_ns();
  const sim::Time board_start = board->now();
  for (int i = 0; i < 10000; ++i) platform::port_out(0x378, static_cast<uint8_t>(i));  // 10 ms
  // Each access is paced before it is made, and then adds its own access time.
  EXPECT_GE(real.now_ns() - start + platform::SimPort::kRealtimeSlackNs + board->access_time(),
            board->now() - board_start);
  stop();
}

// A refused start must name the offending option in its message and leave nothing behind: no
// board, and a port that reads 0xFF as if unconnected.
TEST_F(Backend, BadOptionsGiveAMessage) {
  struct Case {
    platform::BackendOptions options;
    const char* message_part;
  };
  platform::BackendOptions unknown;
  unknown.port = "usb";
  // The type itself is valid, as other tests start with it. The refusal comes from asking for a
  // simulated socket on a real port.
  platform::BackendOptions socket_on_real;
  socket_on_real.port = "parport";
  socket_on_real.socket_spec = "24C16";
  platform::BackendOptions bad_type;
  bad_type.socket_spec = "99X99:chip.bin";
  platform::BackendOptions bad_trace;
  bad_trace.trace_file = dir + "no/such/dir/t.vcd";
  const Case cases[] = {{unknown, "usb"},
                        {socket_on_real, "simulated board"},
                        {bad_type, "99X99"},
                        {bad_trace, "no/such/dir/t.vcd"}};
  for (const Case& c : cases) {
    const std::string message = Backend::start(c.options);
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    EXPECT_EQ(platform::sim_board(), nullptr) << message;
    EXPECT_EQ(platform::port_in(0x379), 0xFF) << message;
  }
}

TEST_F(Backend, TraceFileRecordsTheLines) {
  platform::BackendOptions o = sim();
  o.trace_file = dir + "backend_test.vcd";
  ASSERT_EQ(Backend::start(o), "");
  platform::port_out(0x37A, 0x0D);
  // The trace is read only after the stop, when the backend has finished with the file.
  stop();
  const std::string vcd = read_file(o.trace_file);
  EXPECT_NE(vcd.find("$enddefinitions"), std::string::npos);
  // The single write takes 1 us, so the change is stamped 1000 ns. In VCD the line after the time
  // stamp gives the new value, 1, followed by the signal's identifier, D.
  EXPECT_NE(vcd.find("#1000\n1D\n"), std::string::npos) << vcd;  // vcc_on
  std::remove(o.trace_file.c_str());
}

TEST_F(Backend, SocketFollowsTheSelectedDeviceAndKeepsEachChip) {
  ASSERT_EQ(Backend::start(sim()), "");
  sim::Board* board = platform::sim_board();
  platform::socket_select("24C16");
  sim::Chip* first = board->chip();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type(), "24C16");
  EXPECT_EQ(board->wiring().kind, sim::SocketKind::I2c);
  // This is a copy; changing it does not touch the chip until load_contents hands it back.
  std::vector<uint8_t> bytes = first->contents();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], 0xFF);  // fresh chips are erased
  bytes[0] = 0x42;
  first->load_contents(bytes);

  platform::socket_select("27C256");  // a chip of its own, erased, wired parallel
  ASSERT_NE(board->chip(), nullptr);
  EXPECT_NE(board->chip(), first);
  EXPECT_EQ(board->chip()->type(), "27C256");
  EXPECT_EQ(board->wiring().kind, sim::SocketKind::Parallel);
  EXPECT_EQ(board->chip()->contents(), std::vector<uint8_t>(32768, 0xFF));
  platform::socket_select("24C16");
  // The same pointer as before, and the 0x42 still in place, show that selecting another device
  // puts a chip aside instead of discarding it.
  EXPECT_EQ(board->chip(), first);
  EXPECT_EQ(board->chip()->contents()[0], 0x42);
}

TEST_F(Backend, FixedSocketKeepsItsChipInAFile) {
  const std::string file = dir + "backend_socket.bin";
  // Exactly the size of a 24C16, so the whole chip comes from the file and the saved file keeps
  // its length.
  write_file(file, std::string(2048, '\x11'));
  platform::BackendOptions o = sim();
  o.socket_spec = "24C16:" + file;
  ASSERT_EQ(Backend::start(o), "") ;
  sim::Board* board = platform::sim_board();
  ASSERT_NE(board->chip(), nullptr);
  EXPECT_EQ(board->chip()->contents()[5], 0x11);
  platform::socket_select("93C46");  // the socket stays as it is
  EXPECT_EQ(board->chip()->type(), "24C16");
  std::vector<uint8_t> bytes = board->chip()->contents();
  bytes[5] = 0x99;
  board->chip()->load_contents(bytes);
  // Stopping is what writes the chip back. Byte 5 must come out changed and its neighbour, byte 4,
  // as it was loaded.
  stop();
  const std::string saved = read_file(file);
  ASSERT_EQ(saved.size(), 2048u);
  EXPECT_EQ(static_cast<uint8_t>(saved[5]), 0x99);
  EXPECT_EQ(static_cast<uint8_t>(saved[4]), 0x11);
  std::remove(file.c_str());
}

// Nothing is programmed here, yet the file must appear with the full 2048 erased bytes: a file
// that did not exist is written even if the chip never changed.
TEST_F(Backend, FixedSocketWithoutAFileStartsErased) {
  const std::string file = dir + "backend_socket_new.bin";
  std::remove(file.c_str());
  platform::BackendOptions o = sim();
  o.socket_spec = "24C16:" + file;
  ASSERT_EQ(Backend::start(o), "");
  ASSERT_NE(platform::sim_board()->chip(), nullptr);
  stop();
  EXPECT_EQ(read_file(file), std::string(2048, '\xFF'));
  std::remove(file.c_str());
}

// --socket=TYPE:FILE: the chip's bytes go over the start of the file, which keeps its
// tail and its mode, and only when the chip changed.
struct SocketFile : Backend {
  // Members are initialised in order after the base class, so sub can use dir, and file can use
  // sub.
  std::string sub = dir + "sockdir";
  std::string file = sub + "/chip.bin";
  void SetUp() override {
    std::filesystem::remove_all(sub);
    std::filesystem::create_directory(sub);
  }
  // The backend stops first, while its socket file still exists. The mode is then restored because
  // a test may have left the directory at 0555, and entries cannot be removed from a directory
  // without write permission.
  void TearDown() override {
    Backend::TearDown();
    chmod(sub.c_str(), 0755);
    std::filesystem::remove_all(sub);
  }
  // Hides the base class's start(), which takes options. Tests here that need other options as
  // well have to call Backend::start by its full name.
  std::string start(const std::string& socket) {
    platform::BackendOptions o = sim();
    o.socket_spec = socket;
    return Backend::start(o);
  }
  // Needs a started backend with a chip in the socket, and an index within the chip; neither is
  // checked.
  static void poke(size_t at, uint8_t value) {
    sim::Chip* chip = platform::sim_board()->chip();
    std::vector<uint8_t> bytes = chip->contents();
    bytes[at] = value;
    chip->load_contents(bytes);
  }
  static mode_t mode_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  // The inode number shows whether a file was left in place or replaced by another of the same
  // name, which its contents cannot tell. A failed stat gives 0.
  static ino_t inode_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
  }
};

TEST_F(SocketFile, ALongerFileKeepsItsTailAndModeWhenTheChipChanged) {
  write_file(file, std::string(2048, '\x11') + "TAIL");
  chmod(file.c_str(), 0640);
  ASSERT_EQ(start("24C16:" + file), "");
  poke(5, 0x99);
  EXPECT_EQ(stop(), "");
  const std::string saved = read_file(file);
  // 5 bytes, the changed one and 2042 more make up the chip's 2048; the four bytes of the tail
  // follow untouched.
  EXPECT_EQ(saved, std::string(5, '\x11') + '\x99' + std::string(2042, '\x11') + "TAIL");
  EXPECT_EQ(mode_of(file), 0640u);
  EXPECT_EQ(std::filesystem::directory_iterator(sub)->path(), file);  // nothing left beside it
}

TEST_F(SocketFile, AnUnchangedChipLeavesTheFileAsItWas) {
  // Shorter than the chip: loaded as far as it goes, and not rewritten to the chip's
  // size when nothing changed.
  write_file(file, std::string(100, '\x22'));
  const ino_t before = inode_of(file);
  // The second run starts from what the first one left, so a change made by the first stop would
  // show up here as well.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(start("24C16:" + file), "");
    EXPECT_EQ(stop(), "");
    EXPECT_EQ(read_file(file), std::string(100, '\x22'));
    EXPECT_EQ(inode_of(file), before);
  }
  // A change is saved: the chip's whole contents.
  ASSERT_EQ(start("24C16:" + file), "");
  // One byte differs from the loaded 0x22, which is enough to have the chip saved whole: the file
  // grows from 100 to 2048 bytes.
  poke(0, 0x21);
  EXPECT_EQ(stop(), "");
  EXPECT_EQ(read_file(file).size(), 2048u);
  EXPECT_EQ(read_file(file)[0], '\x21');
}

// The refusal has to come at the start, before a session's changes to the chip could be lost at
// the stop. Each case prepares the path so that saving would fail.
TEST_F(SocketFile, AFileThatCouldNotBeSavedIsRefusedAtStart) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* message_part;
  };
  const std::string link = sub + "/link.bin";
  const Case cases[] = {
      {"read-only file", [&] { write_file(file, "old"); chmod(file.c_str(), 0444); }, "read-only"},
      {"read-only directory", [&] { write_file(file, "old"); chmod(sub.c_str(), 0555); }, "read-only"},
      {"read-only directory, no file yet", [&] { chmod(sub.c_str(), 0555); }, "read-only"},
      {"a directory", [&] { std::filesystem::create_directory(file); }, "not a regular file"},
      {"a link to nowhere", [&] { symlink("gone.bin", file.c_str()); }, "leads nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before may have left the directory read-only, so write permission comes back first;
    // otherwise its entries could not be removed.
    chmod(sub.c_str(), 0755);
    std::filesystem::remove_all(sub);
    std::filesystem::create_directory(sub);
    c.arrange();
    const std::string message = start("24C16:" + file);
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    EXPECT_EQ(platform::sim_board(), nullptr);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) EXPECT_EQ(read_file(file), "old");
    else EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)) &&
                      std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
  }
}

TEST_F(SocketFile, AFileInUseByAnotherTarnIsRefused) {
  write_file(file, std::string(2048, '\x33'));
  // A flock lock belongs to the open file, not to the process, so a second open() in this same
  // process conflicts just as another program's would.
  const int other = open(file.c_str(), O_RDONLY);  // another process holding the lock
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const std::string message = start("24C16:" + file);
  EXPECT_NE(message.find("in use by another Tarn"), std::string::npos) << message;
  // Closing the only descriptor of that open file drops its lock, and the same start now succeeds.
  close(other);
  ASSERT_EQ(start("24C16:" + file), "");
  const int again = open(file.c_str(), O_RDONLY);
  EXPECT_NE(flock(again, LOCK_EX | LOCK_NB), 0);  // held for the whole run
  close(again);
}

TEST_F(SocketFile, ALinkIsSavedThroughAndAFailedStartLeavesNoNewFile) {
  const std::string target = sub + "/target.bin", link = sub + "/link.bin";
  write_file(target, std::string(2048, '\x44'));
  // The target is relative to the link's own directory, so it names the file in sub whatever the
  // working directory is.
  symlink("target.bin", link.c_str());
  ASSERT_EQ(start("24C16:" + link), "");
  poke(0, 0x45);
  EXPECT_EQ(stop(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(target)[0], '\x45');

  platform::BackendOptions o = sim();
  o.socket_spec = "24C16:" + file;
  // The socket options are good and the file does not exist yet, but the trace cannot be opened.
  // The start as a whole fails and must not leave a new chip file.
  o.trace_file = sub + "/no/such/dir/t.vcd";
  EXPECT_NE(Backend::start(o), "");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
