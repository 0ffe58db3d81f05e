// The seam between the routines and the person at the keyboard. Chip routines, file
// commands and the hardware test tell a Front what happens (a phase with its progress,
// a message of a kind, a key wait with its reason) and never reach the screen
// themselves. The interactive screen is one implementation (screen/screen_front.h); a front
// end without a screen implements the same calls.
#pragma once
#include <cstdint>
#include <optional>


// The layout of the PIC configuration word the screen shows (the option fields of
// the word; buffer/pic_config.h takes them from the word and puts them back).
enum class PicConfigLayout : unsigned char {
  Pic16,  // 16C84 family: code protection, power-up timer, watchdog, oscillator
  Pic12,  // 12C508/509: code protection, master clear, watchdog, oscillator
};

// Where a message goes: the progress pane of the running phase, or the side pane a
// routine opens beside it.
enum class Pane : uint8_t { None, Progress, Info };

// The side panes, each with its own place and colours on the screen.
enum class InfoPane : uint8_t {
  PulseWidth,  // the EPROM pulse width, one line
  WriteCycle,  // the parallel EEPROM write attempt: address, bytes out and in, wait
  BoardCheck,  // the hardware test's answer
};

// What a message says.
enum class Said : uint8_t {
  Progress,  // how the phase goes on (a pulse width, a sector, "blowing fuses")
  Failure,   // the routine stops: the chip did not do what it should
  Done,      // the phase ended well ("erase completed", "Hardware present")
  Result,    // something read from the chip for the person (the ID codes)
};

struct Message {
  Said kind;
  const char* text;  // the text as the screen shows it
  // Where the routine knows them: the device address concerned and the chip's and
  // the file's (buffer's) values there.
  std::optional<uint32_t> address = std::nullopt;
  std::optional<uint16_t> chip = std::nullopt;
  std::optional<uint16_t> file = std::nullopt;
  // The codes of an ID read (Said::Result).
  std::optional<uint8_t> maker = std::nullopt;
  std::optional<uint8_t> device = std::nullopt;
};

// Why a routine waits for a key.
enum class Wait : uint8_t {
  Failure,        // after a Failure message: the routine ends when the key comes
  Done,           // after a Done message or a result: the routine goes on and ends
  Interrupted,    // after Esc stopped a wait on the chip
  ProgramReread,  // a 29F byte still wrong after the longest program time: Esc gives
                  // up, any other key reads it again
  Dialog,         // a box of a file command (an error, the checksum)
};

class Front {
 public:
  virtual ~Front() = default;

  // A phase of a routine begins: its progress pane opens with the title ("reading
  // chip") in the phase's text colour.
  virtual void phase_open(const char* title, uint16_t text_colour) = 0;
  virtual void info_open(InfoPane pane) = 0;
  virtual void close(Pane pane) = 0;
  virtual bool is_open(Pane pane) const = 0;
  // One progress mark (the phase has 52 of them).
  virtual void mark() = 0;
  virtual void say(Pane pane, const Message& message) = 0;
  // Returns the key (BIOS form: scan code << 8 | character).
  virtual uint16_t wait_key(Wait why) = 0;
  // The abort check of the long loops: a key waiting is taken; true when it was Esc.
  virtual bool esc_pressed() = 0;
  virtual void beep() = 0;
  // The address offset is set: the person may review it before the routine starts.
  virtual void review_offset() = 0;
  // ProgramState changed in what the status panel shows.
  virtual void status_changed() = 0;
  // The PIC configuration word changed (pic_config and its parts).
  virtual void pic_config_changed(PicConfigLayout layout) = 0;
  // The image memory failed; the routine that needed it goes on without it.
  virtual void memory_error(const char* text) = 0;
};

namespace front_detail {
extern Front* current;
}  // namespace front_detail

// The front in use: the screen unless another was set.
inline Front& front() { return *front_detail::current; }
// Sets the front in use and returns the one before (for tests and other front ends).
Front& set_front(Front& next);
