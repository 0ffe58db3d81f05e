// A fresh screen, toolkit state and virtual presenter for every toolkit test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/virtual_presenter.h"
#include "ui/window.h"

namespace keys = platform::keys;

// The application's File and Device pull-downs: with and without hot keys.
inline const char* const kFileItems[] = {"LLoadfile",  "BLoadBin",    "HLoadHexIN",  "1LoadHexS1",
                                         "3LoadHexS3", "SSavebuffer", "XSavebufheX", "VViewbuffer",
                                         "EExit",      "AAbout",      nullptr};
inline const char* const kDeviceItems[] = {"24CXX",  "27CXX",  "28CXX",  "28FXX",
                                           "29FXX",  "16C84",  "16F84",  "12C50X",
                                           "16C6XX", "93CXX",  "27xxx",  "AT29Cxxx",
                                           nullptr};

// Coordinates here are 1-based, column first, so (1, 1) is the top left cell.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The presenter is registered by address, so vp has to stay alive until TearDown replaces it
    // with null. The fixture object, and vp with it, is destroyed only after that.
    vp = platform::VirtualPresenter();
    platform::set_presenter(&vp);
    platform::con_reset();
    toolkit_reset();
  }
  void TearDown() override { platform::set_presenter(nullptr); }

  static uint8_t ch(int col, int row) { return platform::con_cell(col, row).ch; }
  static uint8_t attr(int col, int row) { return platform::con_cell(col, row).attr; }

  // The raw characters of len cells from (col, row).
  static std::string text(int col, int row, int len) {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>(ch(col + i, row));
    return s;
  }

  static std::vector<platform::Cell> snapshot() {
    // Cells run row by row, so (col, row) lands at index (row - 1) * 80 + col - 1. The result is a
    // copy, which later drawing cannot change.
    const platform::Cell* c = platform::con_cells();
    return {c, c + platform::kScreenWidth * platform::kScreenHeight};
  }

  static bool same(const std::vector<platform::Cell>& a, const std::vector<platform::Cell>& b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
    return a.size() == b.size();
  }

  // Every cell different from its neighbours, so a misplaced restore shows.
  static void fill_pattern() {
    uint8_t cells[platform::kScreenWidth * 2];
    for (int row = 1; row <= platform::kScreenHeight; ++row) {
      for (int col = 0; col < platform::kScreenWidth; ++col) {
        // Characters stay between '!' and 'z', so the pattern holds no blanks and no frame glyphs.
        // Column 0 of row 1 gives '!' + 3, which is '$'.
        cells[2 * col] = static_cast<uint8_t>('!' + (col * 7 + row * 3) % 90);
        // Attributes run from 1 to 127: never zero, and the blink bit stays clear.
        cells[2 * col + 1] = static_cast<uint8_t>((col + row) % 127 + 1);
      }
      // One full row goes out per call, as character and attribute pairs.
      platform::con_restore_rect(1, row, platform::kScreenWidth, row, cells);
    }
  }

  void mouse_on() { vp.mouse = true; }

  platform::VirtualPresenter vp;
};
