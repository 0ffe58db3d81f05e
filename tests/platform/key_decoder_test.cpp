// Terminal input to PC key words: plain characters, Esc, the Alt forms terminals send
// as Esc and a key, and escape sequences no key is bound to.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>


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
  static constexpr uint16_t kStop = 0xFFFF;  // where suspend_key() was called

 private:
  bool next_now(TermEvent& e) override {
    if (input_.empty()) return false;
    e = input_.front();
    input_.pop_front();
    return true;
  }
  void emit(uint16_t key) override { out_.push_back(key); }
  void other_code(int code) override { others.push_back(code); }
  void suspend_key() override { out_.push_back(kStop); }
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

// What the sequences of xterm, VT220 and rxvt mean on a PC keyboard, through the key
// codes they are bound to. Each sequence of the table must be here and nowhere twice.
TEST(KeyDecoder, TerminalSequencesGiveThePcKeys) {
  const std::map<std::string, uint16_t> expected = {
      {"\033[1;5F", 0x7500}, {"\033[8^", 0x7500},  {"\033[4;5~", 0x7500},  // Ctrl-End
      {"\033[1~", 0x4700},   {"\033[7~", 0x4700},  {"\033[H", 0x4700},  {"\033OH", 0x4700},
      {"\033[4~", 0x4F00},   {"\033[8~", 0x4F00},  {"\033[F", 0x4F00},  {"\033OF", 0x4F00},
      {"\033[2~", 0x5200},   {"\033[3~", 0x5300},  {"\033[5~", 0x4900}, {"\033[6~", 0x5100},
      {"\033[A", 0x4800},    {"\033[B", 0x5000},   {"\033[C", 0x4D00},  {"\033[D", 0x4B00},
      {"\033OA", 0x4800},    {"\033OB", 0x5000},   {"\033OC", 0x4D00},  {"\033OD", 0x4B00},
      {"\033OP", 0x3B00},    {"\033OQ", 0x3C00},   {"\033OR", 0x3D00},  {"\033OS", 0x3E00},
      {"\033[11~", 0x3B00},  {"\033[12~", 0x3C00}, {"\033[13~", 0x3D00}, {"\033[14~", 0x3E00},
      {"\033[15~", 0x3F00},  {"\033[17~", 0x4000}, {"\033[18~", 0x4100}, {"\033[19~", 0x4200},
      {"\033[20~", 0x4300},  {"\033[21~", 0x4400}, {"\033[23~", 0x8500}, {"\033[24~", 0x8600},
      {"\033[122;5u", 0},    {"\033[27;5;122~", 0},  // Ctrl-Z: no key, a stop
  };
  const std::vector<int> ctrl_end{platform::kCtrlEndKey};
  std::map<std::string, uint16_t> bound;
  for (const platform::KeySequence& k : platform::terminal_sequences()) {
    const std::string s = k.sequence;
    EXPECT_TRUE(bound.emplace(s, platform::key_of_code(k.code, ctrl_end)).second)
        << "bound twice: " << s.substr(1);
  }
  EXPECT_EQ(bound, expected);
}

// A sequence the terminal does not recognise is dropped whole by the decoder, up to its
// final byte: every bound one must have that form, or an unbound one would leave
// characters behind as keys.
TEST(KeyDecoder, TerminalSequencesAreDroppedWholeWhenUnbound) {
  Script d;
  for (const platform::KeySequence& k : platform::terminal_sequences()) {
    const std::string s = k.sequence;
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0], '\033');
    EXPECT_TRUE(s[1] == '[' || s[1] == 'O') << s.substr(1);
    EXPECT_EQ(d.run(chars(s + "x")), (std::vector<uint16_t>{0x2D78})) << s.substr(1);
  }
}

// Ctrl-Z, however it comes, is a stop and never a key (not "any key" at a key wait);
// Ctrl-C stays a key.
TEST(KeyDecoder, CtrlZIsAStopAndNoKey) {
  Script d;
  const uint16_t stop = Script::kStop;
  EXPECT_EQ(d.run(chars("\x1a")), (std::vector<uint16_t>{stop}));
  EXPECT_EQ(d.run(chars("a\x1a\x03")), (std::vector<uint16_t>{0x1E61, stop, 0x2E03}));
  EXPECT_EQ(d.run({TermEvent{true, static_cast<uint32_t>(platform::kSuspendKey)}}), (std::vector<uint16_t>{stop}));
  EXPECT_TRUE(d.others.empty());
}

TEST(KeyDecoder, KeyOfCodeIsZeroForCodesThatAreNoKey) {
  const std::vector<int> ctrl_end{platform::kCtrlEndKey, 600};
  EXPECT_EQ(platform::key_of_code(600, ctrl_end), 0x7500);
  EXPECT_EQ(platform::key_of_code(KEY_BTAB, ctrl_end), 0x0F00);  // Shift-Tab
  EXPECT_EQ(platform::key_of_code(KEY_F(5), ctrl_end), 0x3F00);
  for (int code : {KEY_RESIZE, KEY_MOUSE, KEY_F(13), 601})
    EXPECT_EQ(platform::key_of_code(code, ctrl_end), 0) << code;
  EXPECT_EQ(platform::key_of_code(600, std::vector<int>{platform::kCtrlEndKey}), 0);
}

}  // namespace
