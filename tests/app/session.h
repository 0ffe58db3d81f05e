// Whole sessions of the program on the virtual screen and the simulated board: keys
// go in, the program runs until it ends or the keys run out, the screen comes out.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/main_loop.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/virtual_presenter.h"
#include "support/rig.h"

namespace keys = platform::keys;

struct Session {
  Rig rig;

  ~Session() { app_teardown(); }

  // Printable characters with their scan codes.
  void type(std::string_view text) { rig.vp.push_keys(std::string(text)); }
  void key(uint16_t k, int times = 1) {
    for (int i = 0; i < times; ++i) rig.vp.push_key(k);
  }

  // Runs the program; its exit status, or -1 when it was still waiting for a key.
  int run() {
    try {
      return tarn_run();
    } catch (const platform::VirtualPresenter::NoMoreKeys&) {
      return -1;
    }
  }
  // Carries on the loop of a program already started.
  int resume() {
    try {
      return app_main_loop();
    } catch (const platform::VirtualPresenter::NoMoreKeys&) {
      return -1;
    }
  }
  // Runs one command (or anything) until it ends or waits for a key that is not there.
  template <typename F>
  static bool until_key_wait(F f) {
    try {
      f();
      return true;
    } catch (const platform::VirtualPresenter::NoMoreKeys&) {
      return false;
    }
  }

  std::string screen() const { return platform::screen_text(); }
  // n screen cells as CP437 bytes from (col, row), 1-based.
  static std::string cells(int col, int row, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(platform::con_cell(col + i, row).ch);
    return s;
  }
  // The status panel's interior row k (1 to 12) as CP437 bytes.
  static std::string panel_row(int k) { return cells(20, 10 + k, 30); }
};

// A fresh working directory for the length of a test.
struct TempDir {
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::path path;
  TempDir() {
    char name[] = "/tmp/tarn-app-XXXXXX";
    path = mkdtemp(name);
    std::filesystem::current_path(path);
  }
  ~TempDir() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(path);
  }
  bool has(const char* file) const { return std::filesystem::exists(path / file); }
  std::string read(const char* file) const;
};
