// The terminal presenter. The console's cells are drawn through a shadow copy, so a
// flush writes only the cells that changed since the last one; the terminal is
// refreshed before every key wait and, during long work, at most every ~20 ms.
//
// Input is read without blocking into a queue of PC key words and two counters of
// button releases, the form the keyboard and mouse services of the PC give.
#include "platform/ncurses_presenter.h"

#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/poll_gate.h"
#include "platform/presenter.h"
#include "platform/signals.h"

namespace platform {
namespace {

constexpr int kEscDelayMs = 25;  // a lone Esc is answered after this, not after a second
constexpr mmask_t kButtons = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED |
                             BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON3_CLICKED;
constexpr uint64_t kKeyPollIntervalNs = 1000000;  // the terminal is asked once a millisecond

// PC colour numbers 0-7 in curses' order.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short curses_colour(int pc) { return static_cast<short>(kPcToCurses[pc & 7] + (pc & 8 ? 8 : 0)); }

enum class Colours { Sixteen, EightBold, Mono };

class NcursesPresenter final : public Presenter, private KeyDecoder {
 public:
  bool start(std::string& error);
  void stop();
  void emergency_restore() {
    if (screen_) endwin();
  }
  void suspend() {
    if (screen_) endwin();
  }
  void resume() {
    if (!screen_) return;
    clearok(curscr, TRUE);
    wrefresh(stdscr);
  }

  void flush() override;
  bool key_waiting() override;
  uint16_t read_key() override;
  bool enhanced_keyboard() override { return true; }
  bool mouse_present() override { return mouse_ok_; }
  void mouse_show(bool on) override { mouse_shown_ = on; }
  void mouse_report(bool on) override {
    if (screen_ && mouse_ok_) mousemask(on ? kButtons : 0, nullptr);
  }
  int mouse_releases(int button, int& col, int& row) override;
  void beep() override { ::beep(); }
  void set_cursor(CursorShape shape) override;
  void wait_input() override;
  void sleep(unsigned ms) override {
    flush();  // what is shown during the pause must be on the terminal
    Presenter::sleep(ms);
  }

 private:
  void setup_colours();
  void setup_keys();
  void style_of(uint8_t attr, attr_t& a, short& pair) const;
  void draw_cell(int index, Cell c);
  void apply_cursor();
  void show_size_message();
  void on_resize();
  bool pump(int timeout_ms);
  void drain() {
    while (pump(0)) {
    }
  }
  bool next_now(TermEvent& e) override;
  void emit(uint16_t k) override {
    if (!too_small_ && k != 0) pending_.push_back(k);
  }
  void other_code(int code) override;
  // Ctrl-Z stops the job as the terminal's Ctrl-Z does: at once when the socket is
  // off (the terminal given back first, the screen redrawn on fg), else once it is off.
  void suspend_key() override { stop_key(); }
  void take_mouse();

  SCREEN* screen_ = nullptr;
  Colours colours_ = Colours::Mono;
  bool mouse_ok_ = false;
  bool mouse_shown_ = false;
  bool too_small_ = false;
  bool shadow_valid_ = false;
  uint64_t shown_generation_ = 0;
  Cell shadow_[kScreenWidth * kScreenHeight] = {};
  CursorShape shape_ = CursorShape::Normal;
  PollGate key_gate_{kKeyPollIntervalNs, monotonic_ns};
  std::deque<uint16_t> pending_;
  int releases_[2] = {0, 0};
  int last_col_[2] = {0, 0}, last_row_[2] = {0, 0};
};

NcursesPresenter terminal;

// Wide characters need a UTF-8 locale; the user's own is taken first.
void choose_locale() {
  const char* now = setlocale(LC_CTYPE, nullptr);
  if (!now || !std::strcmp(now, "C") || !std::strcmp(now, "POSIX")) setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
}

bool NcursesPresenter::start(std::string& error) {
  if (screen_) return true;
  error.clear();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    // The messages of start() follow "tarn: " on standard error: none names the program.
    error = "the interactive program needs a terminal: its standard input and output "
            "must be one (a command, such as 'tarn devices', runs without)";
    return false;
  }
  choose_locale();
  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_) {
    const char* term = getenv("TERM");
    error = std::string("cannot drive this terminal (TERM=") + (term ? term : "") + ")";
    return false;
  }
  set_term(screen_);
  char cup[] = "cup";
  const char* move = tigetstr(cup);
  if (!move || move == reinterpret_cast<char*>(-1)) {
    // Without cursor addressing (a dumb terminal, an editor's shell buffer) no screen
    // can be drawn.
    const char* term = getenv("TERM");
    error = std::string("cannot drive this terminal (TERM=") + (term ? term : "") +
            "): it cannot move the cursor; run it in a terminal such as xterm";
  } else if (COLS < kScreenWidth || LINES < kScreenHeight) {
    error = "the interactive program needs a terminal of at least 80 x 25 characters (this one is " +
            std::to_string(COLS) + " x " + std::to_string(LINES) + ")";
  }
  if (!error.empty()) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    return false;
  }
  raw();  // Ctrl-C is a key of the program, not a signal
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  setup_colours();
  setup_keys();
  mouse_ok_ = mousemask(kButtons, nullptr) != 0 && has_mouse();
  mouseinterval(0);  // releases as they come, not held back to make clicks
  too_small_ = false;
  shadow_valid_ = false;
  pending_.clear();
  releases_[0] = releases_[1] = 0;
  set_presenter(this);
  apply_cursor();
  flush();
  return true;
}

void NcursesPresenter::stop() {
  if (!screen_) return;
  mousemask(0, nullptr);
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  if (&presenter() == this) set_presenter(nullptr);
}

// 16 foreground x 8 background pairs where the terminal has them; with 8 colours the
// bright foregrounds become bold. Pair 0 is white on black in the 8-colour scheme.
void NcursesPresenter::setup_colours() {
  colours_ = Colours::Mono;
  // NO_COLOR, set to anything, asks for the attributes of a terminal without colour.
  if (std::getenv("NO_COLOR") != nullptr || !has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 1 + 16 * 8) {
    colours_ = Colours::Sixteen;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(1 + bg * 16 + fg), curses_colour(fg), curses_colour(bg));
  } else if (COLOR_PAIRS >= 64) {
    colours_ = Colours::EightBold;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg)
        if (const int pair = bg * 8 + (7 - fg); pair != 0)
          init_pair(static_cast<short>(pair), kPcToCurses[fg], kPcToCurses[bg]);
  }
}

// Ctrl-End has no fixed curses code: take the terminal's own if it names one, and bind
// the sequences that xterm- and rxvt-like terminals send. Of the other sequences, the
// ones the terminal description does not name are bound.
void NcursesPresenter::setup_keys() {
  ctrl_end_codes.assign(1, kCtrlEndKey);
  char name[] = "kEND5";
  const char* seq = tigetstr(name);
  if (seq && seq != reinterpret_cast<char*>(-1))
    if (const int code = key_defined(seq); code > 0) ctrl_end_codes.push_back(code);
  for (const KeySequence& k : terminal_sequences()) {
    const int code = key_defined(k.sequence);
    if (code > 0 && k.code == kCtrlEndKey)
      ctrl_end_codes.push_back(code);
    else if (code == 0)
      define_key(k.sequence, k.code);
  }
}

void NcursesPresenter::style_of(uint8_t attr, attr_t& a, short& pair) const {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  a = (attr & 0x80) ? A_BLINK : A_NORMAL;
  switch (colours_) {
    case Colours::Sixteen:
      pair = static_cast<short>(1 + bg * 16 + fg);
      break;
    case Colours::EightBold:
      pair = static_cast<short>(bg * 8 + (7 - (fg & 7)));
      if (fg & 8) a |= A_BOLD;
      break;
    case Colours::Mono: {
      pair = 0;
      const MonoStyle m = mono_style(attr);
      if (m.reverse) a |= A_REVERSE;
      if (m.bold) a |= A_BOLD;
      if (m.underline) a |= A_UNDERLINE;
      break;
    }
  }
}

void NcursesPresenter::draw_cell(int index, Cell c) {
  attr_t a = A_NORMAL;
  short pair = 0;
  style_of(c.attr, a, pair);
  const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(c.ch)), 0};
  cchar_t cc;
  setcchar(&cc, text, a, pair, nullptr);
  mvwadd_wch(stdscr, index / kScreenWidth, index % kScreenWidth, &cc);
}

void NcursesPresenter::apply_cursor() {
  if (!screen_ || too_small_) return;
  switch (shape_) {
    case CursorShape::Normal:
      curs_set(1);
      break;
    case CursorShape::Large:
      if (curs_set(2) == ERR) curs_set(1);
      break;
    case CursorShape::Hidden:
      curs_set(0);
      break;
  }
}

void NcursesPresenter::set_cursor(CursorShape shape) {
  shape_ = shape;
  apply_cursor();
}

void NcursesPresenter::flush() {
  if (!screen_) return;
  if (too_small_) {
    show_size_message();
    return;
  }
  const uint64_t gen = con_generation();
  if (shadow_valid_ && gen == shown_generation_) return;
  const Cell* cells = con_cells();
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
    if (!shadow_valid_ || cells[i].ch != shadow_[i].ch || cells[i].attr != shadow_[i].attr) {
      draw_cell(i, cells[i]);
      shadow_[i] = cells[i];
    }
  shadow_valid_ = true;
  shown_generation_ = gen;
  const ConsoleState st = con_query();
  wmove(stdscr, st.top + st.cursor_y - 2, st.left + st.cursor_x - 2);
  wrefresh(stdscr);
}

void NcursesPresenter::show_size_message() {
  werase(stdscr);
  int row = 0;
  for (const std::string& line : wrap_words(terminal_size_message(COLS, LINES), COLS))
    mvwaddstr(stdscr, row++, 0, line.c_str());
  curs_set(0);
  wrefresh(stdscr);
}

// Below 80 x 25 the message stands in for the screen, and input is dropped: the user
// cannot see what a key would act on. Large enough again, the screen is drawn anew.
void NcursesPresenter::on_resize() {
  too_small_ = COLS < kScreenWidth || LINES < kScreenHeight;
  shadow_valid_ = false;
  werase(stdscr);
  if (too_small_) {
    pending_.clear();
    releases_[0] = releases_[1] = 0;
  } else {
    clearok(stdscr, TRUE);
    apply_cursor();
  }
  flush();
}

// Reads one input event if one arrives within timeout_ms (-1: wait for one).
bool NcursesPresenter::pump(int timeout_ms) {
  wtimeout(stdscr, timeout_ms);
  wint_t ch = 0;
  const int rc = wget_wch(stdscr, &ch);
  if (rc == ERR) return false;
  take(TermEvent{rc == KEY_CODE_YES, static_cast<uint32_t>(ch)});
  return true;
}

bool NcursesPresenter::next_now(TermEvent& e) {
  wtimeout(stdscr, 0);
  wint_t ch = 0;
  const int rc = wget_wch(stdscr, &ch);
  if (rc == ERR) return false;
  e = TermEvent{rc == KEY_CODE_YES, static_cast<uint32_t>(ch)};
  return true;
}

void NcursesPresenter::other_code(int code) {
  if (code == KEY_RESIZE) on_resize();
  if (code == KEY_MOUSE) take_mouse();
}

void NcursesPresenter::take_mouse() {
  MEVENT ev;
  if (getmouse(&ev) != OK || too_small_) return;
  if (ev.x < 0 || ev.x >= kScreenWidth || ev.y < 0 || ev.y >= kScreenHeight) return;
  const mmask_t released[2] = {BUTTON1_RELEASED | BUTTON1_CLICKED,
                               BUTTON3_RELEASED | BUTTON3_CLICKED};
  for (int b = 0; b < 2; ++b)
    if (ev.bstate & released[b]) {
      ++releases_[b];
      last_col_[b] = ev.x;
      last_row_[b] = ev.y;
    }
}

// The abort check of the chip loops comes here after every byte: the terminal is
// asked only when the gate lets the call through, about once a millisecond, which
// still answers Esc at once as a person sees it.
bool NcursesPresenter::key_waiting() {
  if (key_gate_.due()) {
    flush_throttled();
    drain();
  }
  return !pending_.empty();
}

uint16_t NcursesPresenter::read_key() {
  flush();
  key_gate_.restart();
  flush_throttled_restart();
  while (pending_.empty()) {
    KeyWait wait;  // a signal that ends or stops the program wakes the read
    pump(-1);
  }
  const uint16_t k = pending_.front();
  pending_.pop_front();
  return k;
}

void NcursesPresenter::wait_input() {
  flush();
  key_gate_.restart();
  flush_throttled_restart();
  KeyWait wait;
  if (pending_.empty() && releases_[0] == 0 && releases_[1] == 0) pump(-1);
}

int NcursesPresenter::mouse_releases(int button, int& col, int& row) {
  if (button < 0 || button > 1) return 0;
  drain();
  const int n = releases_[button];
  releases_[button] = 0;
  col = last_col_[button];
  row = last_row_[button];
  return n;
}

}  // namespace

bool ncurses_start(std::string& error) { return terminal.start(error); }
void ncurses_stop() { terminal.stop(); }
void terminal_emergency_restore() { terminal.emergency_restore(); }
void terminal_suspend() { terminal.suspend(); }
void terminal_resume() { terminal.resume(); }

std::string terminal_size_message(int cols, int rows) {
  return "Tarn needs a terminal of at least 80 x 25 characters (this one is " +
         std::to_string(cols) + " x " + std::to_string(rows) + ").";
}

std::vector<std::string> wrap_words(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width < 1) return lines;
  const auto w = static_cast<size_t>(width);
  std::string line;
  auto end_line = [&] {
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const size_t end = std::min(text.find(' ', i), text.size());
    std::string word = text.substr(i, end - i);
    i = end;
    if (!line.empty() && line.size() + 1 + word.size() > w) end_line();
    for (; word.size() > w; word.erase(0, w)) {  // no blank to break at: cut the word
      end_line();
      lines.push_back(word.substr(0, w));
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  end_line();
  return lines;
}

MonoStyle mono_style(uint8_t attr) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  constexpr int kLightBackgrounds = 1 << 3 | 1 << 4 | 1 << 5 | 1 << 6 | 1 << 7;
  constexpr int kHotKeyColours = 1 << 9 | 1 << 10 | 1 << 11 | 1 << 12 | 1 << 13;
  MonoStyle m;
  m.reverse = (kLightBackgrounds >> bg) & 1;
  m.bold = (fg & 8) != 0;
  m.underline = (kHotKeyColours >> fg) & 1;
  m.blink = (attr & 0x80) != 0;
  return m;
}

}  // namespace platform
