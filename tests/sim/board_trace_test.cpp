// The VCD trace of the board's lines.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/trace.h"
#include "support/rig.h"

namespace {

constexpr uint16_t kData = 0x378, kStatus = 0x379, kControl = 0x37A;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The value of every signal (by identifier) at a time, from a VCD text.
std::map<char, char> state_at(const std::string& vcd, uint64_t time) {
  std::map<char, char> state;
  std::istringstream in(vcd.substr(vcd.find("$enddefinitions")));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '$') continue;
    if (line[0] == '#') {
      if (std::stoull(line.substr(1)) > time) break;
      continue;
    }
    if (line.size() == 2) state[line[1]] = line[0];
  }
  return state;
}

std::string data_bits(const std::map<char, char>& state) {  // data7 .. data0
  std::string bits;
  for (char id : {'c', 'a', 'Z', 'Y', 'X', 'W', 'V', 'U'}) bits += state.at(id);
  return bits;
}

struct TraceTest : ::testing::Test {
  // One file per test and process: CTest runs the tests of this fixture in parallel.
  std::string path = ::testing::TempDir() + "board_trace_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                     std::to_string(getpid()) + ".vcd";
  sim::Board board;
  sim::Trace trace;
  // The trace takes an open descriptor; the program opens it through its file checks.
  void open_trace() {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << path;
    trace.open(fd);
  }
  void SetUp() override {
    open_trace();
    board.set_trace(&trace);
  }
  void TearDown() override { if (!getenv("KEEP_VCD")) std::remove(path.c_str()); }
  std::string finish() {
    board.set_trace(nullptr);
    trace.close();
    return read_file(path);
  }
};

TEST_F(TraceTest, HeaderNamesTheSignalsAndChangesCarryTheirTime) {
  board.out(kControl, 0x0D);  // Vcc on at t = 1000
  board.advance(5000);
  board.out(kData, 0x05);     // line_d0 up at t = 7000
  board.out(kData, 0x05);     // no change: nothing written
  const std::string vcd = finish();
  EXPECT_NE(vcd.find("$timescale 1 ns $end"), std::string::npos);
  for (const char* name : {"vpp_off", "data_drive", "vcc_on", "chip_strobe", "line_d0", "line_d1",
                           "line_d2", "data0", "data7", "read_line", "serial_in", "sda", "scl", "cs", "sk",
                           "di", "do", "pic_clock", "pic_data"})
    EXPECT_NE(vcd.find(std::string(" ") + name + " $end"), std::string::npos) << name;
  EXPECT_NE(vcd.find("#1000\n1D\n"), std::string::npos) << vcd;  // vcc_on
  EXPECT_NE(vcd.find("#7000\n1F\n"), std::string::npos) << vcd;  // line_d0
  EXPECT_EQ(vcd.find("#8000"), std::string::npos) << vcd;
}

// A trace far larger than the writer's buffer: every change is in the file, in order,
// with its time, up to the last one before close.
TEST_F(TraceTest, LongTraceKeepsEveryChangeInOrder) {
  constexpr int kToggles = 600000;  // some 7 MB of records
  for (int i = 0; i < kToggles; ++i) board.out(kData, (i & 1) ? 0x04 : 0x00);  // line_d2
  const std::string vcd = finish();
  std::istringstream in(vcd.substr(vcd.find("$dumpvars")));
  std::string line;
  uint64_t time = 0;
  int toggles = 0;
  char last = 0;
  bool ordered = true;
  while (std::getline(in, line)) {
    if (line.size() > 1 && line[0] == '#') {
      const uint64_t t = std::stoull(line.substr(1));
      ordered = ordered && t >= time;
      time = t;
    } else if (line.size() == 2 && line[1] == 'H') {
      if (last && line[0] == last) ordered = false;  // a change lost in between
      last = line[0];
      ++toggles;
    }
  }
  EXPECT_TRUE(ordered);
  EXPECT_EQ(toggles, kToggles + 2);  // x in the dump, the level when tracing began, every change
  EXPECT_EQ(last, '1');
  EXPECT_EQ(time, board.now());  // the last write's time, the last record
}

// The writer's time stamps, fed to it directly: each change carries its time in plain
// decimal, across the powers of ten, with the same upper digits several times over,
// carries into them (through nines, and not), up to the largest time, and a time that would go back is held at the last one.
TEST_F(TraceTest, TimeStampsAreTheirTimesInDecimal) {
  board.set_trace(nullptr);
  open_trace();  // anew, without the board's first sample
  const std::vector<uint64_t> times = {1,          9,           10,          99,          100,
                                       9999,       10000,       10001,       10099,       19999,
                                       20000,      20000,       99999999,    100000000,   100000042,
                                       101999999,  102000001,   102009998,   102010001,
                                       1234567890123ull,        1234567890124ull,         1234567899999ull,
                                       1000000000000000000ull,  18446744073709551615ull};
  sim::TraceSample s;
  trace.sample(0, s);  // every signal, at the header's time 0
  std::string expected = "0A\n";
  uint64_t previous = 0;
  for (size_t i = 0; i < times.size(); ++i) {
    s.control ^= 1;  // vpp_off toggles: one change a sample
    trace.sample(times[i], s);
    if (times[i] != previous) expected += "#" + std::to_string(times[i]) + "\n";
    expected += std::string(1, "01"[s.control]) + "A\n";
    previous = times[i];
  }
  s.control ^= 1;
  trace.sample(5, s);  // earlier than the last: recorded at the last time
  expected += std::string(1, "01"[s.control]) + "A\n";
  trace.close();
  const std::string vcd = read_file(path);
  std::istringstream in(vcd.substr(vcd.find("$end\n", vcd.find("$dumpvars")) + 5));
  std::string changes, line;
  while (std::getline(in, line))
    if (line[0] == '#' || line[1] == 'A') changes += line + "\n";
  EXPECT_EQ(changes, expected);
}

TEST_F(TraceTest, DataBusShownOnlyWhileTheBoardDrivesIt) {
  board.out(kControl, 0x0F);  // data_drive on
  board.out(kData, 0xA5);
  board.out(kControl, 0x0D);  // released
  const std::string vcd = finish();
  EXPECT_EQ(data_bits(state_at(vcd, 0)), "zzzzzzzz");
  EXPECT_EQ(data_bits(state_at(vcd, 1000)), "00000100");
  EXPECT_EQ(data_bits(state_at(vcd, 2000)), "10100101");
  EXPECT_EQ(data_bits(state_at(vcd, 3000)), "zzzzzzzz");
}

TEST_F(TraceTest, SocketSideIsTheWiredDevicesOwn) {
  auto chip = std::make_unique<ProbeChip>();
  ProbeChip* probe = chip.get();
  board.insert(std::move(chip), sim::wiring_for("24C16"));
  board.out(kControl, 0x0F);  // Vcc on, board drives the serial lines
  board.out(kData, 0x03);     // SCL and SDA high
  probe->serial = false;      // the chip pulls SDA low (acknowledge)
  board.in(kStatus);
  const std::string vcd = finish();
  EXPECT_NE(vcd.find("#2000\n1F\n1G\n"), std::string::npos) << vcd;
  EXPECT_NE(vcd.find("1L\n1M\n"), std::string::npos) << vcd;   // sda, scl
  EXPECT_NE(vcd.find("1K\n0L\n"), std::string::npos) << vcd;  // serial_in reads 1, sda low
  EXPECT_EQ(vcd.find("1N"), std::string::npos) << vcd;  // no Microwire cs
}

// A START, the address byte 0xA0 and a STOP on the socket of a 24Cxx, decoded by
// sigrok-cli from the trace.
TEST_F(TraceTest, SigrokDecodesAnI2cFrame) {
  if (run("command -v sigrok-cli").empty()) GTEST_SKIP() << "sigrok-cli not installed";
  board.insert(std::make_unique<ProbeChip>(), sim::wiring_for("24C16"));
  board.out(kControl, 0x0F);
  auto lines = [&](bool sda, bool scl) {
    board.out(kData, (sda ? 1 : 0) | (scl ? 2 : 0));
    board.advance(5000);
  };
  lines(true, true);
  lines(false, true);  // START
  lines(false, false);
  for (int n = 7; n >= -1; --n) {  // 8 bits and the acknowledge clock
    const bool bit = n < 0 ? true : ((0xA0 >> n) & 1);
    lines(bit, false);
    lines(bit, true);
    lines(bit, false);
  }
  lines(false, false);
  lines(false, true);
  lines(true, true);  // STOP
  finish();
  const std::string out =
      run("sigrok-cli -I vcd -i " + path + " -P i2c:scl=scl:sda=sda -A i2c=address-write 2>&1");
  EXPECT_NE(out.find("Address write: 50"), std::string::npos) << out;
}

}  // namespace
