#include "screen/screen_front.h"

#include <algorithm>
#include <cstring>

#include "screen/dialog.h"
#include "screen/number_dialog.h"
#include "screen/pic_config.h"
#include "screen/status_panel.h"
#include "screen/windows.h"

namespace {

constexpr char kProgressMark[] = "\xFE";
constexpr uint16_t kKeyCheck = 0x01;
constexpr uint16_t kKeyRead = 0x00;

Window* window_of(Pane pane) {
  switch (pane) {
    case Pane::None:
      return nullptr;
    case Pane::Progress:
      return &progress_window;
    case Pane::Info:
      return &info_window;
  }
  return nullptr;
}

struct InfoPlace {
  int16_t left, top, width, height;
  uint16_t text_colour;
};

InfoPlace place_of(InfoPane pane) {
  switch (pane) {
    case InfoPane::PulseWidth:
      return {55, 15, 22, 3, 1};
    case InfoPane::WriteCycle:
      return {55, 15, 22, 6, 4};
    case InfoPane::BoardCheck:
      return {12, 13, 37, 6, 4};
  }
  return {55, 15, 22, 3, 1};
}

// Each phase's window: its title and colour, and where a kind of routine shows the
// phase in a colour of its own, a row for that look too.
constexpr struct {
  Phase phase;
  Look look;
  PhaseLook shown;
} kPhaseLooks[] = {
    {Phase::Read, Look::Usual, {"reading chip", 0}},
    {Phase::Program, Look::Usual, {"programming chip", 4}},
    {Phase::ZeroPass, Look::Usual, {"programming chip zero", 4}},
    {Phase::Verify, Look::Usual, {"verifying chip", 4}},
    {Phase::Verify, Look::Eprom, {"verifying chip", 1}},
    {Phase::Verify, Look::Flash, {"verifying chip", 2}},
    {Phase::Compare, Look::Usual, {"comparing chip", 1}},
    {Phase::Compare, Look::WriteEnable, {"comparing chip", 0}},
    {Phase::Compare, Look::Serial, {"comparing chip", 2}},
    {Phase::BlankCheck, Look::Usual, {"CheckEmpty chip", 4}},
    {Phase::Erase, Look::Usual, {"erasing chip", 4}},
    {Phase::Erase, Look::Flash28, {"erasing chip", 15}},
    {Phase::ReadId, Look::Usual, {"ID CODE", 4}},
    {Phase::PicReadWords, Look::Usual, {"reading PIC program area", 0}},
    {Phase::PicProgramWords, Look::Usual, {"programming PIC program area", 4}},
    {Phase::PicVerifyWords, Look::Usual, {"verifying PIC program area", 2}},
    {Phase::PicReadData, Look::Usual, {"reading PIC data area", 0}},
    {Phase::PicProgramData, Look::Usual, {"programming PIC data area", 4}},
    {Phase::PicVerifyData, Look::Usual, {"verifying PIC data area", 2}},
    {Phase::PicProgramConfig, Look::Usual, {"programming PIC config area", 4}},
};

}  // namespace

// The row of the phase in that look, else its usual row.
PhaseLook phase_look(Phase phase, Look look) {
  const PhaseLook* usual = nullptr;
  for (const auto& row : kPhaseLooks) {
    if (row.phase != phase) continue;
    if (row.look == look) return row.shown;
    if (row.look == Look::Usual) usual = &row.shown;
  }
  return usual ? *usual : PhaseLook{"", 0};
}

void ScreenFront::phase_open(const PhaseStart& start) {
  const PhaseLook shown = phase_look(start.phase, start.look);
  dialog_open(progress_window, 14, 10, 55, 3, shown.title, shown.text_colour);
}

void ScreenFront::info_open(InfoPane pane) {
  const InfoPlace p = place_of(pane);
  dialog_open(info_window, p.left, p.top, p.width, p.height, nullptr, p.text_colour);
}

void ScreenFront::close(Pane pane) {
  if (Window* w = window_of(pane)) win_close(*w);
}

bool ScreenFront::is_open(Pane pane) const {
  const Window* w = window_of(pane);
  return w && w->is_open;
}

void ScreenFront::mark() { win_printf(progress_window, "%s", kProgressMark); }

void ScreenFront::say(Pane pane, const Message& message) {
  if (Window* w = window_of(pane)) win_printf(*w, "%s", message.text);
}

uint16_t ScreenFront::wait_key(Wait) { return read_key(); }

bool ScreenFront::esc_pressed() {
  if (!key_service(kKeyCheck)) return false;
  return (key_service(kKeyRead) & 0xFF) == 27;
}

void ScreenFront::beep() { ::beep(); }

void ScreenFront::review_offset() { offset_dialog(); }

void ScreenFront::status_changed() { status_redraw(); }

void ScreenFront::pic_config_changed(PicConfigLayout layout) { pic_config_window_show(layout); }

void ScreenFront::memory_error(const char* text) {
  // The box uses the progress window's record: during a chip routine it takes the
  // place of that routine's progress window, which is closed first so that the
  // screen beneath it is put back.
  if (progress_window.is_open) win_close(progress_window);
  // 55 columns at column 14, made wider (and moved left if need be) for a message that
  // would not fit its one line: in a one-line window a longer text scrolls away.
  int16_t width = static_cast<int16_t>(std::max<size_t>(55, std::strlen(text) + 4));
  int16_t left = static_cast<int16_t>(std::min(14, 81 - width));
  dialog_open(progress_window, left, 10, width, 3, "Memory Error", 4);
  win_clear(progress_window);
  win_printf(progress_window, " %s", text);
  read_key();
  win_close(progress_window);
}

namespace {
constinit ScreenFront screen;
}  // namespace

ScreenFront& screen_front() { return screen; }

Front* front_detail::current = &screen;

Front& set_front(Front& next) {
  Front& before = *front_detail::current;
  front_detail::current = &next;
  return before;
}
