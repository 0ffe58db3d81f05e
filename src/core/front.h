// The seam between the routines and the person at the keyboard. Chip routines, file
// commands and the hardware test tell a Front what happens (a phase with its unit and
// total, a mark of progress, a message of a kind with what failed, a key wait with its
// reason) and never reach the screen themselves. The events carry no text a front has
// to read: the interactive screen (screen/screen_front.h) maps a phase to its window
// title and colour and shows a message's text; the batch mode maps the same events to
// its own words.
#pragma once
#include <cstdint>
#include <optional>

// The layout of the PIC configuration word the screen shows (the option fields of
// the word; buffer/pic_config.h takes them from the word and puts them back).
enum class PicConfigLayout : unsigned char {
  Pic16,  // 16C84 family: code protection, power-up timer, watchdog, oscillator
  Pic12,  // 12C508/509: code protection, master clear, watchdog, oscillator
};

// A phase of a routine: what it does, to the chip or to one memory of a PIC.
enum class Phase : uint8_t {
  Read,
  Program,
  ZeroPass,    // the 28F programs every byte to 0x00 before its erase
  Verify,      // the read-back after programming
  Compare,     // the chip against the buffer, on its own
  BlankCheck,
  Erase,
  ReadId,
  PicReadWords,  // the PIC program memory
  PicProgramWords,
  PicVerifyWords,
  PicReadData,  // the PIC data EEPROM
  PicProgramData,
  PicVerifyData,
  PicProgramConfig,  // the PIC configuration word
};

// What a phase counts.
enum class Unit : uint8_t { Bytes, Words };

// The routines that open the same phase in looks of their own on the screen: which
// kind of routine opened it. Usual everywhere else; only the screen reads it.
enum class Look : uint8_t {
  Usual,
  Eprom,        // the EPROM verify
  Flash,        // the read-back verify of the 28F and 29F flash
  WriteEnable,  // the compare of the parts whose strobe is a write enable
  Serial,       // the I2C compare
  Flash28,      // the 28F erase
};

struct PhaseStart {
  Phase phase;
  uint32_t total;     // the units the phase goes through
  Unit unit;
  uint32_t per_mark;  // the units one progress mark stands for (0: the first one)
  Look look = Look::Usual;
};

// What failed, when a routine stops on a failure.
enum class Fault : uint8_t {
  None,           // not a failure
  Mismatch,       // a verify or compare: the chip's value is not the file's
  NotBlank,       // the blank check: a byte is not erased
  NotProgrammed,  // a byte or word did not take its value
  NotErased,      // a byte is still not erased after the last erase pulse
  ConfigWord,     // the PIC configuration word did not take its value
  NoAnswer,       // an I2C device did not acknowledge
  LoadCut,        // a sector's load was cut each time it was sent
  Interrupted,    // Esc during a wait on the chip
  NoBoard,        // the hardware test: no board answers on the port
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
  const char* text;  // the text as the screen shows it, for the screen alone
  // Where the routine knows them: the device address concerned and the chip's and
  // the file's (buffer's) values there.
  std::optional<uint32_t> address = std::nullopt;
  std::optional<uint16_t> chip = std::nullopt;
  std::optional<uint16_t> file = std::nullopt;
  Fault fault = Fault::None;  // what failed (Said::Failure)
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

  // A phase of a routine begins: its progress pane opens.
  virtual void phase_open(const PhaseStart& start) = 0;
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
