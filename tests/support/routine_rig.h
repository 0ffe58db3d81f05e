// The fixture of the routine tests of both families: the Rig, with every key wait
// answered (Enter, or the next of `answers`) and the screen, the socket's lines and
// the time kept at each wait. Port writes are recorded only when asked (a routine run
// of a large part writes the port millions of times).
//
//   RoutineRig rig;
//   sim::Chip* chip = rig.select("27C256");  // the Device menu's selection
//   rig.load(data);
//   eprom_program(1);
//   EXPECT_TRUE(rig.shown("Programming"));
//   rig.expect_clean_end();
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/catalogue.h"
#include "buffer/buffer.h"
#include "core/state.h"
#include "screen/windows.h"
#include "sim/board.h"
#include "sim/chip.h"
#include "support/rig.h"

struct RoutineRig : Rig {
  static constexpr size_t kMaxWaits = 100;
  std::vector<std::string> screens;     // the screen at each key wait, in order
  std::vector<sim::BoardLines> lines;   // the socket's lines at each key wait
  std::vector<sim::Time> times;         // when each key wait came
  std::deque<uint16_t> answers;         // keys for the waits; Enter when none is left

  explicit RoutineRig(bool record_writes = false) {
    board.set_recording(record_writes);
    vp.on_empty = [this]() -> uint16_t {
      screens.push_back(screen());
      lines.push_back(board.lines());
      times.push_back(now());
      // A routine that keeps asking is a fault of its own: give up with Esc rather
      // than hang the test.
      if (screens.size() == kMaxWaits) ADD_FAILURE() << "more than " << kMaxWaits << " key waits";
      if (screens.size() >= kMaxWaits) return platform::keys::Esc;
      if (answers.empty()) return platform::keys::Enter;
      const uint16_t k = answers.front();
      answers.pop_front();
      return k;
    };
  }

  // Whether the screen showed the text at any key wait.
  bool shown(std::string_view text) const {
    for (const auto& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  // The Device menu's selection of a catalogue device; a fresh chip in the socket.
  sim::Chip* select(std::string_view name) {
    const DeviceEntry* row = catalogue_row(name);
    if (!row) {
      ADD_FAILURE() << "no catalogue row " << name;
      return nullptr;
    }
    EXPECT_TRUE(device_apply(*row));
    return chip();
  }

  // The buffer as a file load leaves it: the bytes from 0, work_addr their extent.
  static void load(const std::vector<uint8_t>& bytes) {
    buffer_clear();
    for (uint32_t i = 0; i < bytes.size(); ++i) buffer_put_byte(i, bytes[i]);
    ps.work_addr = static_cast<uint32_t>(bytes.size());
  }

  // The buffer's first n bytes.
  static std::vector<uint8_t> buffer(uint32_t n) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = buffer_get_byte(i);
    return v;
  }

  // The routine stopped once, at a window with this title and text, beeped, and left
  // the socket off and the progress window closed.
  void expect_one_error(const char* title, const char* text) const {
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find(title), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find(text), std::string::npos) << screens[0];
    EXPECT_EQ(vp.beeps, 1);
    EXPECT_TRUE(socket_unpowered());
    EXPECT_EQ(progress_window.is_open, 0);
  }

  // What a correct routine leaves: the socket unpowered, no electrical finding.
  void expect_clean_end() const {
    EXPECT_TRUE(socket_unpowered());
    EXPECT_EQ(board.violations(), 0);
    if (chip()) {
      EXPECT_EQ(chip()->violations(), 0);
      for (const sim::Finding& f : chip()->findings())
        if (f.violation) ADD_FAILURE() << "violation: " << f.text;
    }
  }
};
