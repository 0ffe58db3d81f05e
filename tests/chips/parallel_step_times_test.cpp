// The board time between the steps of each byte-wide routine, as its description gives
// it in ticks. The recorded register writes are named (a control bit set or cleared, a
// byte on the data register); each table row is a run of consecutive writes and the
// ticks the routine waits after each before its next write, so the measured gap is
// those ticks plus the one port access of the next write. A shortened, lengthened or
// dropped wait, or a step out of place, leaves the run unmatched or mistimed.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "chips/parallel/parallel.h"
#include "hw/port.h"
#include "parallel_support.h"
#include "platform/pit.h"
#include "core/state.h"
#include "support/routine_rig.h"

namespace {

constexpr uint16_t kData = 0x378;

// A write's name: the control bits it changed ("+strobe", "-drive", "vpp on",
// "vcc off", several joined with a space; "=" when none), or "dXX" for the data
// register.
std::string name_of(const sim::PortWrite& w, uint8_t control_before) {
  char text[8];
  if (w.address == kData) {
    std::snprintf(text, sizeof text, "d%02X", w.value);
    return text;
  }
  const uint8_t changed = control_before ^ w.value;
  std::string out;
  auto add = [&](const char* s) { out += out.empty() ? s : std::string(" ") + s; };
  if (changed & vcc_on) add(w.value & vcc_on ? "vcc on" : "vcc off");
  if (changed & vpp_off) add(w.value & vpp_off ? "vpp off" : "vpp on");
  if (changed & data_drive) add(w.value & data_drive ? "+drive" : "-drive");
  if (changed & chip_strobe) add(w.value & chip_strobe ? "+strobe" : "-strobe");
  return out.empty() ? "=" : out;
}

struct Named {
  std::string name;
  sim::Time at;
};

std::vector<Named> named_writes(const std::vector<sim::PortWrite>& writes) {
  std::vector<Named> out;
  uint8_t control = 0x09;
  for (const sim::PortWrite& w : writes) {
    out.push_back({name_of(w, control), w.at});
    if (w.address != kData) control = w.value;
  }
  return out;
}

constexpr uint32_t kAny = UINT32_MAX;  // a wait that varies from run to run

struct Step {
  const char* name;  // as name_of gives it; "d*" is any data byte
  uint32_t ticks;    // the routine's wait after this write, before its next one
};

struct Row {
  const char* what;
  std::vector<Step> run;
  int count = 0;  // times the run comes; 0 = at least once
};

bool same_name(const Step& s, const std::string& name) {
  return std::string_view(s.name) == "d*" ? name[0] == 'd' : name == s.name;
}

bool timed_as(const Row& row, const std::vector<Named>& w, size_t at, uint64_t access_ns) {
  for (size_t k = 0; k < row.run.size(); ++k) {
    if (row.run[k].ticks == kAny) continue;
    const int64_t waited = static_cast<int64_t>(w[at + k + 1].at - w[at + k].at - access_ns);
    const int64_t wanted = static_cast<int64_t>(platform::ticks_to_ns(row.run[k].ticks));
    if (waited < wanted - 8 || waited > wanted + 8) return false;  // ns: rounding of split waits
  }
  return true;
}

std::string measured(const std::vector<Named>& w, size_t at, size_t n, uint64_t access_ns) {
  std::string out;
  for (size_t k = 0; k < n; ++k) {
    char text[48];
    std::snprintf(text, sizeof text, " %s %.2f", w[at + k].name.c_str(),
                  (static_cast<double>(w[at + k + 1].at - w[at + k].at) - static_cast<double>(access_ns)) * 1e-9 *
                      platform::kPitHz);
    out += text;
  }
  return out;
}

// The one checker: every place where a row's writes follow each other must be timed as
// one of the rows with the same writes, and each row must come (as often as it says).
void expect_step_times(const sim::Board& board, const std::vector<Row>& rows) {
  const std::vector<Named> w = named_writes(board.writes());
  const uint64_t access_ns = board.access_time();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int matched = 0, places = 0;
    for (size_t at = 0; at + row.run.size() < w.size(); ++at) {
      bool here = true;
      for (size_t k = 0; k < row.run.size() && here; ++k) here = same_name(row.run[k], w[at + k].name);
      if (!here) continue;
      ++places;
      if (timed_as(row, w, at, access_ns)) {
        ++matched;
        continue;
      }
      bool other = false;
      for (const Row& r : rows) {
        if (&r == &row || r.run.size() != row.run.size()) continue;
        bool names = true;
        for (size_t k = 0; k < r.run.size() && names; ++k) names = std::string_view(r.run[k].name) == row.run[k].name;
        if (names && timed_as(r, w, at, access_ns)) other = true;
      }
      if (!other) ADD_FAILURE() << "mistimed at write " << at << ", ticks:" << measured(w, at, row.run.size(), access_ns);
    }
    if (row.count) EXPECT_EQ(matched, row.count) << places << " places with these writes";
    else EXPECT_GE(matched, 1) << places << " places with these writes";
  }
}

struct Run {
  const char* device;
  size_t bytes;
};

void run_routine(RoutineRig& rig, const Run& r, const std::function<void()>& routine) {
  ASSERT_NE(rig.select(r.device), nullptr);
  rig.load(parallel_test::pattern(r.bytes, 3));
  rig.board.set_recording(true);
  routine();
  EXPECT_TRUE(rig.screens.empty() || r.bytes == 0) << rig.screens[0];
  rig.expect_clean_end();
}

// The pulse step of the EPROM routine, from data_drive on to the read-back's enable.
std::vector<Step> eprom_pulse(uint32_t width) {
  return {{"+drive", 2}, {"d*", 0}, {"+strobe", width}, {"-strobe", 0}, {"d*", 2}, {"vpp off", 0}, {"-drive", 2},
          {"+strobe", 4}};
}
// The same for the 2764-type parts: Vpp stays on and the strobe (their program input)
// stays off while the byte is read back.
std::vector<Step> eprom_pin27_pulse(uint32_t width) {
  return {{"+drive", 2}, {"d*", 0}, {"+strobe", width}, {"-strobe", 0}, {"d*", 2}, {"-drive", 2 + 4}};
}

TEST(ParallelStepTimes, EpromProgram) {
  {
    SCOPED_TRACE("27C256, cmos 1");
    RoutineRig rig;
    run_routine(rig, {"27C256", 4}, [] { eprom_program(1); });
    expect_step_times(rig.board, {
        {"power-up settle, strobe released", {{"vcc on", 30000}, {"-strobe", 10}}, 1},
        {"next pulse begins: strobe off, Vpp on", {{"-strobe", 0}, {"vpp on", 1}}},
        {"first pulse of the run", eprom_pulse(150), 1},
        {"after a failed read-back: 100 ticks wider", eprom_pulse(250), 1},
        {"a byte after a verified byte starts at 200", eprom_pulse(200), 3},
    });
  }
  {
    SCOPED_TRACE("2764, cmos 0");
    RoutineRig rig;
    run_routine(rig, {"2764", 4}, [] { eprom_program(0); });
    expect_step_times(rig.board, {
        {"first pulse of each byte", eprom_pin27_pulse(1000)},
        {"after one failed read-back", eprom_pin27_pulse(2000)},
        {"after two", eprom_pin27_pulse(3000)},
        {"next pulse begins: nothing to switch back", {{"d*", 0}, {"=", 0}, {"=", 1}}},
    });
    // Vpp on from the first pulse to the verify pass, through every read-back.
    size_t vpp_changes = 0;
    for (const Named& n : named_writes(rig.board.writes())) vpp_changes += n.name.find("vpp") != std::string::npos;
    EXPECT_EQ(vpp_changes, 2u);
  }
}

TEST(ParallelStepTimes, Eeprom28Program) {
  RoutineRig rig;
  run_routine(rig, {"28C65", 4}, eeprom28_program);
  expect_step_times(rig.board, {
      {"first write: strobe 2, write wait 1000", {{"+drive", 0}, {"d*", 0}, {"+strobe", 2}, {"-strobe", 1000}, {"-drive", 0}}, 1},
      {"later writes: the grown wait", {{"+drive", 0}, {"d*", 0}, {"+strobe", 2}, {"-strobe", kAny}, {"-drive", 0}}},
  });
}

TEST(ParallelStepTimes, Flash28Program) {
  RoutineRig rig;
  run_routine(rig, {"28F256", 4}, flash28_program);
  expect_step_times(rig.board, {
      {"power-up with the strobe off", {{"vcc on", 60000}}, 1},
      {"setup settle, setup strobe, program pulse, verify settle",
       {{"+drive", 5}, {"d40", 100}, {"+strobe", 8}, {"-strobe", 1}, {"d*", 0}, {"+strobe", 8}, {"-strobe", 10},
        {"dC0", 5}, {"+strobe", 8}, {"-strobe", 8}, {"d*", 5}, {"-drive", 5}}},
  });
}

TEST(ParallelStepTimes, Flash28Erase) {
  RoutineRig rig;
  ps.fast_erase = 1;
  run_routine(rig, {"28F256", 0}, flash28_erase);
  expect_step_times(rig.board, {
      {"power-up", {{"vcc on", 30000}, {"-strobe", 0}}, 1},
      {"erase setup and erase, 10000 ticks",
       {{"=", 0}, {"+drive", 5}, {"d20", 5}, {"+strobe", 8}, {"-strobe", 1}, {"d20", 0}, {"+strobe", 8}, {"-strobe", 10000}}},
      {"erase verify after a pulse", {{"-strobe", 10000}, {"=", 0}, {"dA0", 5}, {"+strobe", 8}, {"-strobe", 8}, {"d*", 5}, {"-drive", 5}}},
      {"erase verify at the next address", {{"+drive", 0}, {"dA0", 5}, {"+strobe", 8}, {"-strobe", 8}, {"d*", 5}, {"-drive", 5}}},
  });
}

TEST(ParallelStepTimes, Flash29Program) {
  RoutineRig rig;
  run_routine(rig, {"29F010", 4}, flash29_program);
  expect_step_times(rig.board, {
      {"cycle 1", {{"+drive", 2}, {"dAA", 0}, {"+strobe", 1}, {"-strobe", 0}, {"-drive", 2}}, 4},
      {"cycle 2", {{"+drive", 2}, {"d55", 0}, {"+strobe", 1}, {"-strobe", 0}, {"-drive", 2}}, 4},
      {"cycle 3", {{"+drive", 2}, {"dA0", 2}, {"+strobe", 1}, {"-strobe", 0}, {"-drive", 2}}, 4},
      {"cycle 4 and the turn to the read-back", {{"+drive", 0}, {"d*", 2}, {"+strobe", 1}, {"-strobe", 2}, {"d*", 0}, {"-drive", 2}}, 4},
  });
}

TEST(ParallelStepTimes, Flash29Erase) {
  RoutineRig rig;
  run_routine(rig, {"29F010", 0}, flash29_erase);
  expect_step_times(rig.board, {
      {"power-up", {{"-strobe", 0}, {"vcc on", 555}}, 1},
      {"cycle 1", {{"+drive", 5}, {"dAA", 5}, {"+strobe", 5}, {"-strobe", 5}, {"-drive", 5}}, 1},
      {"cycles 2 and 5", {{"+drive", 5}, {"d55", 0}, {"+strobe", 5}, {"-strobe", 5}, {"-drive", 5}}, 2},
      {"cycles 3 and 4", {{"d*", 5}, {"+drive", 0}, {"d80", 5}, {"+strobe", 5}, {"-strobe", 5}, {"dAA", 5}, {"+strobe", 5}, {"-strobe", 5}, {"-drive", 5}}, 1},
      {"cycle 6 and the turn to the poll", {{"+drive", 5}, {"d10", 0}, {"+strobe", 5}, {"-strobe", 12000}, {"d*", 0}, {"=", 0}, {"-drive", 105}}, 1},
  });
}

TEST(ParallelStepTimes, At29Program) {
  RoutineRig rig;
  run_routine(rig, {"AT29C256  (64)", 70}, at29_program);
  expect_step_times(rig.board, {
      {"direct power-up", {{"-strobe", 0}, {"vcc on", 60000}}, 1},
      {"a byte of a load, the next at once", {{"+drive", 0}, {"d*", 0}, {"+strobe", 1}, {"-strobe", 0}, {"-drive", 0}}},
      {"the last byte of a sector: its write wait", {{"+drive", 0}, {"d*", 0}, {"+strobe", 1}, {"-strobe", 40000}, {"-drive", 0}}, 2},
  });
}

TEST(ParallelStepTimes, At29EraseAndId) {
  {
    SCOPED_TRACE("erase");
    RoutineRig rig;
    run_routine(rig, {"AT29C256  (64)", 0}, at29_erase);
    expect_step_times(rig.board, {
        {"direct power-up", {{"-strobe", 0}, {"vcc on", 60000}}, 1},
        {"direct power-up again, the socket still on",
         {{"d*", 0}, {"=", 0}, {"=", 60000}, {"=", 0}, {"=", 0}}, 3},
        {"cycles 3 and 4 at one address", {{"d80", 0}, {"+strobe", 1}, {"-strobe", 1}, {"-drive", 0}, {"+drive", 0}, {"dAA", 0}, {"+strobe", 1}, {"-strobe", 0}}, 4},
        {"the chip-erase wait, 6 x 30000", {{"d10", 0}, {"+strobe", 1}, {"-strobe", 6 * 30000}}, 4},
    });
  }
  {
    SCOPED_TRACE("identification");
    RoutineRig rig;
    run_routine(rig, {"AT29C256  (64)", 0}, at29_read_id);
    expect_step_times(rig.board, {
        {"direct power-up", {{"-strobe", 0}, {"vcc on", 60000}}, 1},
        {"entry, then the codes' wait", {{"d90", 0}, {"+strobe", 1}, {"-strobe", 30000}}, 1},
        {"exit, then the wait before power-off", {{"dF0", 0}, {"+strobe", 1}, {"-strobe", 60000}}, 1},
    });
  }
}

}  // namespace
