// Single-supply flash (29F): each byte with the four-cycle byte-program sequence,
// read back until it is right (the user may give up with Esc), then the range is
// verified; chip erase with the six-cycle sequence, polled until the chip reads
// 0xFF (Esc gives up). The unlock cycles go to 0x5555 and 0x2AAA without the offset.
#include <optional>

#include "buffer/buffer.h"
#include "chips/parallel/conventions.h"
#include "chips/parallel/parallel.h"
#include "chips/parallel/write_cycle.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/pit.h"

namespace {

constexpr uint32_t kUnlock1 = 0x5555;
constexpr uint32_t kUnlock2 = 0x2AAA;
constexpr uint8_t kAutoselect = 0x90;
constexpr uint8_t kReset = 0xF0;
struct ProgramCycle {
  bool data;         // the data cycle: the byte at its own address
  uint32_t address;  // the unlock cycles' fixed address and byte
  uint8_t byte;
  CycleForm form;
};

// Byte program: AA at 5555, 55 at 2AAA, A0 at 5555, then the data byte. Every cycle
// turns the bus round, shifts its address with pauses and strobes for 1 tick; the
// first also releases the strobe.
constexpr ProgramCycle kProgramSequence[] = {
    {false, kUnlock1, 0xAA, {true, true, 0, AddressShift::paused, 0, true, 2, 0, 1}},
    {false, kUnlock2, 0x55, {false, true, 2, AddressShift::paused, 0, true, 2, 0, 1}},
    {false, kUnlock1, 0xA0, {false, true, 2, AddressShift::paused, 0, true, 2, 2, 1}},
    {true, 0, 0, {false, true, 2, AddressShift::paused, 0, true, 0, 2, 1}},
};

struct EraseCycle {
  uint32_t address;
  uint8_t byte;
  CycleForm form;
  uint16_t close_wait;      // after the strobe
  bool close_clear_drive;   // then data_drive := 0 ...
  uint16_t close_wait2;     // ... and this wait
};

// Chip erase: AA 55 80 AA 55 10. Each cycle's address goes in with the bus already
// turned round by the cycle before; the fourth reuses the third's address and bus.
constexpr uint16_t kEraseStrobe = 5;
constexpr EraseCycle kEraseSequence[] = {
    {kUnlock1, 0xAA, {false, false, 0, AddressShift::paused, 0, true, 5, 5, kEraseStrobe}, 5, true, 5},
    {kUnlock2, 0x55, {false, false, 0, AddressShift::paused, 0, true, 5, 0, kEraseStrobe}, 5, true, 5},
    {kUnlock1, 0x80, {false, false, 0, AddressShift::paused, 5, true, 0, 5, kEraseStrobe}, 5, false, 0},
    {kUnlock1, 0xAA, {false, false, 0, AddressShift::none, 0, false, 0, 5, kEraseStrobe}, 5, true, 5},
    {kUnlock2, 0x55, {false, false, 0, AddressShift::paused, 0, true, 5, 0, kEraseStrobe}, 5, true, 5},
    {kUnlock1, 0x10, {false, false, 0, AddressShift::paused, 0, true, 5, 0, kEraseStrobe}, 12000, false, 0},
};

// A byte takes up to 300 µs to program (7-16 µs typically). Before the user is asked
// for a key, the byte is read again every 10 µs for that long, so that a healthy chip
// that is a little slower than the first read-back does not stop at every byte.
constexpr uint16_t kPollPause = 12;
constexpr uint32_t kProgramTimeMax = 358;

uint8_t read_back_when_ready(uint8_t expected) {
  uint8_t r = read_data_byte();
  for (uint32_t waited = 0; r != expected && waited < kProgramTimeMax; waited += kPollPause) {
    pit_delay(kPollPause);
    r = read_data_byte();
  }
  return r;
}

// Esc while waiting for the device: the message (with the byte's device address and
// its chip and buffer values, where a byte was waited for), a key, and the socket off.
void interrupted(const char* message, std::optional<uint32_t> address = std::nullopt,
                 std::optional<uint16_t> chip = std::nullopt,
                 std::optional<uint16_t> file = std::nullopt) {
  say(Pane::Progress, failure(Fault::Interrupted, message, address, chip, file));
  wait_key(Wait::Interrupted);
  close_pane(Pane::Progress);
  prog_mode_exit();
}

}  // namespace

void flash29_program() {
  offset_prompt();
  const uint32_t entry_work_addr = ps.work_addr;
  progress_open(Phase::Program, work_extent());
  power_on_at_once(true);  // at once, without the power-up waits
  shift_address(0);
  control_write(data_drive, true);
  const uint32_t extent = clamp_work_addr();

  Progress progress = progress_start();
  for (uint32_t i = 0; i < extent; ++i) {
    const uint8_t b = buffer_get_byte(i);
    for (const ProgramCycle& cycle : kProgramSequence) {
      write_cycle(cycle.data ? device_address(i) : cycle.address, cycle.data ? b : cycle.byte,
                  cycle.form);
    }
    pit_delay(2);
    restore_data_lines();
    control_write(data_drive, false);
    pit_delay(2);
    // The byte is ready when it reads back; a byte still wrong after the longest
    // program time is read again at each key press.
    for (uint8_t r = read_back_when_ready(b); r != b; r = read_data_byte()) {
      if (is_esc(wait_key(Wait::ProgramReread)))
        return interrupted("            program interrupted!", device_address(i), r, b);
      pit_delay(1);
    }
    progress_step(progress);
  }
  close_pane(Pane::Progress);
  ps.work_addr = entry_work_addr;

  verify_pass(extent, VerifyPass{Look::Flash, 1, "", false});
}

void flash29_erase() {
  offset_prompt();
  progress_open(Phase::Erase, ps.device_size);
  control_write(data_drive, false);
  shift_address(0);
  control_write(chip_strobe, false);
  control_write(vcc_on | vpp_off, true);
  pit_delay(555);
  for (const EraseCycle& cycle : kEraseSequence) {
    write_cycle(cycle.address, cycle.byte, cycle.form);
    pit_delay(cycle.close_wait);
    if (cycle.close_clear_drive) control_write(data_drive, false);
    pit_delay(cycle.close_wait2);
  }
  restore_data_lines();
  write_control();
  control_write(data_drive, false);
  pit_delay(105);
  // The address register still holds 0x5555: poll there until the erase is done.
  do {
    if (esc_waiting()) return interrupted("            erase interrupted!");
  } while (read_data_byte() != 0xFF);
  say(Pane::Progress, {Said::Done, "     erase completed"});
  wait_key(Wait::Done);
  power_off();
  close_pane(Pane::Progress);
  prog_mode_exit();
}

// Autoselect: AA at 5555, 55 at 2AAA, 90 at 5555 (the byte program's unlock cycles with
// 90 for A0), then reads at address 0 (manufacturer) and 1 (device); F0 returns the
// chip to reading.
ChipId flash29_read_id() {
  power_on_at_once(true);
  shift_address(0);
  control_write(data_drive, true);
  write_cycle(kUnlock1, 0xAA, kProgramSequence[0].form);
  write_cycle(kUnlock2, 0x55, kProgramSequence[1].form);
  write_cycle(kUnlock1, kAutoselect, kProgramSequence[2].form);
  pit_delay(2);
  restore_data_lines();
  control_write(data_drive, false);
  pit_delay(2);
  ChipId id{};
  shift_address(0);
  id.manufacturer = read_data_byte();
  shift_address(1);
  id.device = read_data_byte();
  write_cycle(0, kReset, kProgramSequence[0].form);
  pit_delay(2);
  restore_data_lines();
  power_off();
  return id;
}
