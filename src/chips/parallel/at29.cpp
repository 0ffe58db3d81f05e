// AT29C sector flash: written a sector at a time under software data protection
// (each sector's load opened by the protected-write prefix, then left to the chip's
// own write cycle), product identification, and the chip-erase command.
#include <cstdio>

#include "buffer/buffer.h"
#include "chips/parallel/conventions.h"
#include "chips/parallel/load_window.h"
#include "chips/parallel/parallel.h"
#include "chips/parallel/write_cycle.h"
#include "core/state.h"
#include "hw/port.h"
#include "platform/backend.h"
#include "platform/pit.h"

namespace {

constexpr uint32_t kUnlock1 = 0x5555;
constexpr uint32_t kUnlock2 = 0x2AAA;
constexpr int kVerifyReads = 30;

struct Command {
  uint32_t address;
  uint8_t byte;
};
constexpr Command kProtectedWrite[] = {{kUnlock1, 0xAA}, {kUnlock2, 0x55}, {kUnlock1, 0xA0}};
constexpr Command kIdEntry[] = {{kUnlock1, 0xAA}, {kUnlock2, 0x55}, {kUnlock1, 0x90}};
constexpr Command kIdExit[] = {{kUnlock1, 0xAA}, {kUnlock2, 0x55}, {kUnlock1, 0xF0}};
constexpr Command kChipEraseHead[] = {{kUnlock1, 0xAA}, {kUnlock2, 0x55}, {kUnlock1, 0x80}};
constexpr Command kChipEraseTail[] = {{kUnlock2, 0x55}, {kUnlock1, 0x10}};

// The write cycle: bus turned round, address in without pauses (line_d1 keeps the
// last bit), the byte on the bus, a 1-tick write strobe. Addresses go out as they
// are: no 32 KB copy, no offset on the command addresses.
constexpr CycleForm kWrite{false, true, 0, AddressShift::keep_d1, 0, true, 0, 0, 1};
// The fourth erase cycle writes at the address the third one left.
constexpr CycleForm kWriteSameAddress{false, true, 0, AddressShift::none, 0, true, 0, 0, 1};

template <size_t N>
void send(const Command (&sequence)[N]) {
  for (const Command& c : sequence) write_cycle(c.address, c.byte, kWrite);
}

// Vcc on at once, strobe released, no programming voltage; then 50 ms to settle.
void direct_power_up(bool clear_drive) {
  power_on_at_once(clear_drive);
  pit_delay(30000);
  pit_delay(30000);
}

// The chip writes a loaded sector by itself once no further byte arrives.
void sector_write_wait() {
  pit_delay(30000);
  pit_delay(10000);
}

// One sector's load: the protected-write prefix, then its bytes, without a pause.
void load_sector(uint32_t first, uint32_t count) {
  send(kProtectedWrite);
  for (uint32_t i = first; i < first + count; ++i) write_cycle(device_address(i), buffer_get_byte(i), kWrite);
}

// The sector's load was cut every time: what the person is told, with the narrowest
// and the widest of the loads' gaps.
void report_cut_sector(uint32_t address, const LoadOutcome& outcome) {
  char text[kFailureTextSize];
  std::snprintf(text, sizeof text, "Sector 0x%lX %s", static_cast<unsigned long>(address),
                cut_load_text(outcome).c_str());
  power_off();
  say(Pane::Progress, failure(Fault::LoadCut, text, address));
  routine_beep();
  wait_key(Wait::Failure);
  close_pane(Pane::Progress);
  power_off();
}

}  // namespace

void at29_program() {
  offset_prompt();
  const uint32_t entry_work_addr = ps.work_addr;
  progress_open(Phase::Program, work_extent());
  direct_power_up(true);
  control_write(data_drive, false);
  shift_address_keep_d1(0);
  const uint32_t sector = ps.sector_size;
  uint16_t sector_no = 0;
  const uint32_t extent = clamp_work_addr();

  // Nothing but the loads runs between the bytes of a sector: the chip starts its
  // write cycle early when a byte comes too late. A load the system cut all the same
  // is sent again once the chip has written its part.
  for (uint32_t first = 0; first < extent; first += sector) {
    const uint32_t count = extent - first < sector ? extent - first : sector;
    const LoadOutcome loaded = load_until_held([&] { load_sector(first, count); }, sector_write_wait);
    if (!loaded.held) {
      sector_write_wait();  // the chip writes what it took of the last load
      ps.work_addr = entry_work_addr;
      report_cut_sector(device_address(first), loaded);
      return;
    }
    if (count == sector) {
      sector_write_wait();
      platform::trace_safe_point();  // between sector loads
      sayf(Pane::Progress, Said::Progress, "  Sector Size = %d : write setcor %d\r",
           ps.sector_size, sector_no);
      ++sector_no;
    }
  }
  sector_write_wait();
  close_pane(Pane::Progress);
  ps.work_addr = entry_work_addr;

  control_write(data_drive, false);
  verify_pass(extent, VerifyPass{Look::Usual, kVerifyReads, "       ", false});
}

void at29_read_id() {
  progress_open(Phase::ReadId, 2);
  control_write(data_drive, false);
  shift_address_fast(0);
  direct_power_up(false);
  control_write(data_drive, false);
  send(kIdEntry);
  pit_delay(30000);
  control_write(data_drive, false);
  shift_address_keep_d1(0);
  const uint8_t manufacturer = read_data_byte();
  shift_address_keep_d1(1);
  const uint8_t device = read_data_byte();
  char text[64];
  std::snprintf(text, sizeof text, "Manufacturer = 0x%X :Device ID = 0x%X", unsigned{manufacturer},
                unsigned{device});
  Message result{Said::Result, text};
  result.maker = manufacturer;
  result.device = device;
  say(Pane::Progress, result);
  wait_key(Wait::Done);
  pit_delay(20);
  send(kIdExit);
  pit_delay(30000);
  pit_delay(30000);
  power_off();
  close_pane(Pane::Progress);
}

void at29_erase() {
  progress_open(Phase::Erase, ps.device_size);
  for (int command = 0; command < 4; ++command) {
    control_write(data_drive, false);
    shift_address_fast(0);
    direct_power_up(false);
    control_write(data_drive, false);
    send(kChipEraseHead);
    pit_delay(1);
    write_cycle(kUnlock1, 0xAA, kWriteSameAddress);
    send(kChipEraseTail);
    for (int i = 0; i < 6; ++i) pit_delay(30000);
  }
  power_off();
  say(Pane::Progress, {Said::Done, "-----erase completed-----"});
  wait_key(Wait::Done);
  close_pane(Pane::Progress);
}
