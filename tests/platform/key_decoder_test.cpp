// Terminal input to PC key words: plain characters, Esc, the Alt forms terminals send
// as Esc and a key, and escape sequences no key is bound to.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "platform/terminal.h"

namespace {

using platform::TermEvent;

// Feeds the decoder a script of events, as if they all stood in the terminal's input.
class Script : public platform::KeyDecoder {
 public:
  std::vector<uint16_t> run(std::deque<TermEvent> input) {
    input_ = std::move(input);
    out_.clear();
    while (!input_.empty()) {
      const TermEvent e = input_.front();
      input_.pop_front();
      take(e);
    }
    return out_;
  }
  std::vector<int> others;

 private:
  bool next_now(TermEvent& e) override {
    if (input_.empty()) return false;
    e = input_.front();
    input_.pop_front();
    return true;
  }
  void emit(uint16_t key) override { out_.push_back(key); }
  void other_code(int code) override { others.push_back(code); }
  std::deque<TermEvent> input_;
  std::vector<uint16_t> out_;
};

std::deque<TermEvent> chars(const std::string& s) {
  std::deque<TermEvent> d;
  for (unsigned char c : s) d.push_back(TermEvent{false, c});
  return d;
}

TEST(KeyDecoder, CharactersEscAndAltKeys) {
  struct Case {
    const char* input;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"a", {0x1E61}},
      {"\x7f", {0x0E08}},                      // DEL is Backspace
      {"\x1b", {0x011B}},                      // a lone Esc
      {"\x1b\x1b", {0x011B, 0x011B}},          // two of them
      {"\x1bm", {0x3200}},                     // Alt-M
      {"\x1bM", {0x3200}},
      {"\x1b" "1", {0x7800}},                  // Alt-1 ... Alt-0, Alt--, Alt-=
      {"\x1b" "9", {0x8000}},
      {"\x1b" "0", {0x8100}},
      {"\x1b-", {0x8200}},
      {"\x1b=", {0x8300}},
      {"\x1b!", {0x7800}},                     // Alt with Shift-1 is the same key
      {"\x1b ", {0x3920}},                     // Alt-Space is a Space
      {"\x1b\t", {0xA500}},
      {"\x1b\r", {0x1C00}},
      {"\x1b\x7f", {0x0E00}},
      {"\x1b\b", {0x0E00}},
      {"\x1b;", {0x2700}},                     // punctuation with its scan code
      {"\x1b,", {0x3300}},
      {"\x1b.", {0x3400}},
      {"\x1b/", {0x3500}},
      {"\x1b'", {0x2800}},
      {"\x1b`", {0x2900}},
      {"\x1b\\", {0x2B00}},
      {"\x1b]", {0x1B00}},
      {"\x1b[", {0x1A00}},                     // nothing after it: Alt-[
      {"\x1bO", {0x1800}},                     // Alt-O
      {"\x1b[99~x", {0x2D78}},                 // unknown sequence dropped whole
      {"\x1b[1;9Ax", {0x2D78}},
      {"\x1b\x03", {0x011B, 0x2E03}},          // no Alt form: Esc, then the key
  };
  Script d;
  for (const Case& c : cases) EXPECT_EQ(d.run(chars(c.input)), c.keys) << c.input;
}

TEST(KeyDecoder, KeyCodesAndCharactersBeyondAscii) {
  Script d;
  d.ctrl_end_codes.push_back(600);
  struct Case {
    std::deque<TermEvent> input;
    std::vector<uint16_t> keys;
  } cases[] = {
      {{{true, KEY_F(1)}}, {0x3B00}},
      {{{true, KEY_F(10)}}, {0x4400}},
      {{{true, KEY_F(12)}}, {0x8600}},
      {{{true, KEY_HOME}}, {0x4700}},
      {{{true, KEY_DC}}, {0x5300}},
      {{{true, 600}}, {0x7500}},
      {{{true, static_cast<uint32_t>(platform::kCtrlEndKey)}}, {0x7500}},
      {{{false, 0x1B}, {true, KEY_BACKSPACE}}, {0x0E00}},  // Alt-Backspace, kbs known
      {{{false, 0x1B}, {true, KEY_ENTER}}, {0x1C00}},
      {{{false, 0x1B}, {true, KEY_UP}}, {0x011B, 0x4800}},
      {{{false, 0xFC}}, {0x0081}},                         // ü typed: its CP437 byte
      {{{false, 0x4E2D}}, {}},                             // no CP437 form: dropped
  };
  for (const Case& c : cases) EXPECT_EQ(d.run(c.input), c.keys) << c.input.back().value;

  d.run({{true, KEY_RESIZE}, {false, 0x1B}, {true, KEY_MOUSE}});
  EXPECT_EQ(d.others, (std::vector<int>{KEY_RESIZE, KEY_MOUSE}));
}

}  // namespace
