#include "chips/parallel/conventions.h"

#include <cstdarg>
#include <cstdio>

#include "app/options.h"
#include "app/state.h"
#include "buffer/buffer.h"
#include "hw/port.h"

namespace {

constexpr uint32_t kMarksPerBar = 52;
constexpr char kProgressMark[] = "\xFE";
constexpr uint16_t kEsc = 27;
constexpr uint16_t kKeyCheck = 0x01;
constexpr uint16_t kKeyRead = 0x00;

}  // namespace

void offset_prompt() {
  if (ps.address_offset != 0) offset_dialog();
}

void progress_open(const char* title, uint16_t text_colour) {
  win_open(progress_window, 14, 10, 55, 3, title, make_attr(15, 9), make_attr(text_colour, 7),
           make_attr(3, 1), 1);
}

Progress progress_start() { return Progress{ps.device_size / kMarksPerBar, 0}; }

namespace {

void mark(Progress& progress) {
  win_printf(progress_window, "%s", kProgressMark);
  progress.count = 0;
}

}  // namespace

void progress_step(Progress& progress) {
  if (progress.count == progress.interval) mark(progress);
  ++progress.count;
}

void progress_advance(Progress& progress, uint32_t step) {
  if (progress.count >= progress.interval) mark(progress);
  progress.count += step;
}

bool is_esc(uint16_t key) { return (key & 0xFF) == kEsc; }

bool esc_waiting() {
  if (!key_service(kKeyCheck)) return false;
  return is_esc(key_service(kKeyRead));
}

bool abort_key() { return ps.read_break && esc_waiting(); }

void error_stop(const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  win_printf(progress_window, "%s", text);
  power_off();
  routine_beep();
  read_key();
}

void routine_end(Window* first, Window* second) {
  routine_beep();
  if (second) win_close(*second);
  if (first) win_close(*first);
  power_off();
}

void verify_pass(uint32_t extent, const VerifyPass& pass) {
  progress_open("verifying chip", pass.text_colour);
  Progress progress = progress_start();
  for (uint32_t i = 0; i < extent; ++i) {
    const uint8_t wanted = buffer_get_byte(i);
    bool matched = false;
    for (int read = 1; read <= pass.reads && !matched; ++read) {
      shift_address(device_address(i));
      matched = read_data_byte() == wanted;
    }
    if (!matched) {
      if (pass.off_before_message) power_off();
      win_printf(progress_window, "%sError at 0x%lX", pass.indent,
                 static_cast<unsigned long>(device_address(i)));
      routine_beep();
      if (!pass.off_before_message) power_off();
      read_key();
      win_close(progress_window);
      power_off();
      return;
    }
    progress_step(progress);
  }
  win_close(progress_window);
  power_off();
}

uint32_t device_address(uint32_t i) { return i + ps.address_offset; }

uint32_t device_address_we(uint32_t i) {
  uint32_t address = i + ps.address_offset;
  if (ps.device_size == 0x8000) address |= (address & 0x4000) << 1;
  return address;
}

uint32_t clamp_work_addr() {
  if (ps.work_addr > ps.device_size) ps.work_addr = ps.device_size;
  return ps.work_addr;
}
