// Steps that every chip routine shares: the offset prompt, the progress window and
// its marks, the abort key, the error stop, the end of a routine, and the device
// address of a buffer address. The serial routines use them too.
#pragma once
#include <cstdint>

#include "ui/window.h"

// Offers the address offset for review (offset_dialog) when one is set; the routine
// then uses whatever value the dialog leaves.
void offset_prompt();

// Opens progress_window at its fixed place with the routine's title and text colour.
void progress_open(const char* title, uint16_t text_colour);

// Progress marks: one every device_size / 52 bytes.
struct Progress {
  uint32_t interval = 0;
  uint32_t count = 0;
};
Progress progress_start();
// Called after each byte handled: prints a mark into progress_window when the
// counter equals the interval (with an interval of 0, after the first byte only).
void progress_step(Progress& progress);
// For loops that move in larger steps: a mark when the counter has reached or
// passed the interval, then the counter advances by the step.
void progress_advance(Progress& progress, uint32_t step);

// The abort key of the read, blank-check and compare loops: with read_break on and a
// key waiting, the key is read; true when it was Esc. Other keys are discarded.
bool abort_key();
// The same check whatever read_break says.
bool esc_waiting();
bool is_esc(uint16_t key);

// A failed byte: the message goes into progress_window, the socket is switched off,
// a beep sounds and the routine waits for any key.
void error_stop(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The normal end of a routine: beep, close its windows (the last opened first; either
// may be null), socket off.
void routine_end(Window* first, Window* second = nullptr);

// The read-back pass that ends the flash programming routines, in "verifying chip":
// buffer addresses below extent, each read with pauses up to `reads` times until it
// equals the buffer byte. The first that never does is reported as
// "<indent>Error at 0x<device address>" with one beep and a key wait. The socket is
// off at the end either way.
struct VerifyPass {
  uint16_t text_colour;
  int reads;
  const char* indent;       // blanks before "Error at"
  bool off_before_message;  // power_off before the message, else after the beep
};
void verify_pass(uint32_t extent, const VerifyPass& pass);

// Buffer address to device address: the offset added (32-bit), and for the devices
// whose strobe is a write enable, the 32 KB copy of A14 into A15.
uint32_t device_address(uint32_t i);
uint32_t device_address_we(uint32_t i);

// work_addr is the extent of the data (highest address + 1). Clamped to the device
// size (the clamped value stays); the routines cover buffer addresses below it.
uint32_t clamp_work_addr();
