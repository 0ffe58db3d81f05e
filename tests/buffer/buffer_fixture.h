// Fixture of the buffer and file tests: the shared rig (fresh state, virtual screen and
// keyboard), every key wait with an empty queue answered by Esc (or by Enter while
// enters_next counts down) and the screen at that moment kept, files in a temporary
// directory that is also the current one.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "buffer/files.h"
#include "core/state.h"
#include "platform/keys.h"
#include "platform/virtual_presenter.h"
#include "platform/xms.h"
#include "support/rig.h"

class BufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.vp.on_empty = [this] {
      waits.push_back(platform::screen_text());
      if (enters_next > 0) {
        --enters_next;
        return platform::keys::Enter;
      }
      return platform::keys::Esc;
    };
    char pattern[] = "/tmp/tarn-buffer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }

  // The screens of the key waits so far, joined.
  std::string shown() const {
    std::string all;
    for (const std::string& s : waits) all += s;
    return all;
  }

  void resize(uint32_t size) { ASSERT_EQ(buffer_resize(size), 1); }

  // Runs a load on a temporary file holding text.
  uint16_t load(uint16_t (*loader)(FILE*, const char*), const std::string& text,
                const char* name = "test.hex") {
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    uint16_t r = loader(f, name);
    std::fclose(f);
    return r;
  }

  // What a writer puts into a file.
  static std::string written(void (*writer)(FILE*)) {
    FILE* f = std::tmpfile();
    writer(f);
    std::string out(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    size_t n = std::fread(out.data(), 1, out.size(), f);
    out.resize(n);
    std::fclose(f);
    return out;
  }

  static void write_file(const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  static std::string read_file(const std::string& name) {
    std::string out;
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return out;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    std::fclose(f);
    return out;
  }

  // Queues the answers to the file-name prompts, each ended with Enter.
  void answer_prompts(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      rig.vp.push_keys(name);
      rig.vp.push_key(platform::keys::Enter);
    }
  }

  // What a record load left: refused with message in the "ERROR" box and the status
  // text as it was ("before"), or loaded (no box) with value at address, work_addr and
  // the file name shown.
  void expect_record_load(uint16_t loaded, const char* message, uint32_t address, uint8_t value,
                          uint32_t work_addr, const char* name) {
    if (message) {
      EXPECT_EQ(loaded, 0);
      ASSERT_EQ(waits.size(), 1u);
      EXPECT_NE(waits[0].find(std::string("│") + message), std::string::npos) << waits[0];
      EXPECT_NE(waits[0].find("ERROR"), std::string::npos);
      EXPECT_EQ(ps.buffer_state_text, "before");
    } else {
      EXPECT_EQ(loaded, 1);
      EXPECT_TRUE(waits.empty()) << (waits.empty() ? "" : waits[0]);
      EXPECT_EQ(buffer_get_byte(address), value);
      EXPECT_EQ(ps.work_addr, work_addr);
      EXPECT_EQ(ps.buffer_state_text, name);
    }
  }

  // The first count bytes of the image, read through buffer_get_byte.
  static std::string image(uint32_t count) {
    std::string out(count, '\0');
    for (uint32_t a = 0; a < count; ++a) out[a] = static_cast<char>(buffer_get_byte(a));
    return out;
  }

  Rig rig;
  std::vector<std::string> waits;
  int enters_next = 0;
  std::filesystem::path dir, old_dir;
};
