// Parts that take a page (sector) of bytes in a load and then write it in one internal
// cycle: the 28C EEPROMs and the AT29C flash. What they share:
//
// - Load: each byte's write pulse must begin within the load window (tBLC, 150 us) of
//   the previous pulse's rising edge. When no new pulse comes in time, the load ends
//   and the internal write cycle starts. All bytes of a load lie in one page.
// - Write cycle: the chip is busy for a cycle time drawn from busy_lo..busy_hi of tWC
//   (seeded per cycle, times the fault's write_time_factor). Writes during it are
//   ignored; every read is a status read: the last byte loaded with D7 inverted (DATA
//   polling) and D6 toggling from one read to the next.
// - Software data protection, commands written as part of a load (the command bytes
//   are not stored):
//     protected write prefix   AA->5555 55->2AAA A0->5555   (also turns protection on)
//     protection off           AA->5555 55->2AAA 80->5555 AA->5555 55->2AAA 20->5555
//   With protection on, a load without the prefix makes the chip busy for a write
//   cycle but writes nothing. Protection survives power cycles. A sequence without
//   data bytes runs a write cycle of its own and takes effect (28C), or does nothing
//   until a load follows it (AT29C: protection_needs_load).
// - Chip erase (a family command): busy for its duration, then every cell reads 0xFF;
//   a slow cell (CellFaults::slow) is reached only once `factor` chip erases have
//   completed, as marginal cells that need the command repeated.
// - Hardware protection: no writes without Vcc, nor within power_up_delay (5 ms) of
//   Vcc coming up. Removing Vcc during a write cycle loses the write (a violation).
// Command addresses are compared within the chip's own address width, so an 8 KB part
// sees 1555/0AAA.
#pragma once
#include <span>
#include <vector>

#include "sim/parallel_chip.h"

namespace sim {

// Command sequences written through the page-load path.
enum class PageCommand : uint8_t { Protect, Unprotect, IdEntry, IdExit, ChipErase };

struct CommandCycle {
  bool second_address;  // false: 5555, true: 2AAA
  uint8_t data;
};

struct CommandSequence {
  PageCommand command;
  std::span<const CommandCycle> cycles;
};

// The protection sequences every such part knows.
inline constexpr CommandCycle kProtectCycles[] = {{false, 0xAA}, {true, 0x55}, {false, 0xA0}};
inline constexpr CommandCycle kUnprotectCycles[] = {{false, 0xAA}, {true, 0x55}, {false, 0x80},
                                                    {false, 0xAA}, {true, 0x55}, {false, 0x20}};

class PageWriteChip : public WeChip {
 public:
  struct Policy {
    uint32_t page_bytes;
    bool whole_page;         // a write cycle erases the whole page: bytes not loaded read 0xFF
    bool abandon_other_page; // a byte for another page abandons the load (else: it lands in the page)
    std::span<const CommandSequence> commands;
    bool protection_needs_load = false;  // a protection sequence acts only with a load
  };

  PageWriteChip(std::string_view name, uint32_t size, const Policy& policy, Time write_cycle);

  Time load_window = 150 * kUs;
  Time write_cycle;                  // tWC: the longest write cycle
  double busy_lo = 0.6, busy_hi = 1.0;
  Time power_up_delay = 5 * kMs;
  bool protection = false;           // software data protection is on

  bool busy(Time now);
  uint32_t page_bytes() const { return policy_.page_bytes; }

 protected:
  // A command of the family's own (beyond Protect / Unprotect) was written.
  virtual void family_command(PageCommand command, Time now) { (void)command; (void)now; }
  // The byte as an idle chip reads it (product ID modes ...).
  virtual uint8_t idle_read(uint32_t address, Time now) { (void)now; return cells_.read(address); }
  // The chip is busy erasing everything for `duration`.
  void start_chip_erase(Time now, Time duration);
  void on_power(bool on, Time now) override;

 private:
  enum class Work : uint8_t { None, Write, Discard, EraseAll };
  struct Written {
    uint32_t address;
    uint8_t data;
  };

  void write_end(uint32_t address, uint8_t data, Time now) override;
  void run_until(Time now) override;
  uint8_t read_byte(uint32_t address, Time now) override;

  void resolve(Time now);
  int match(bool& complete) const;
  void load_byte(uint32_t address, uint8_t data, Time now);
  void end_load(Time now);
  void finish_work();
  void reset_load();

  Policy policy_;
  // The load being taken in.
  Written pending_[6]{};       // command cycles not yet told apart from data
  int pending_count_ = 0;
  bool loading_ = false;       // a load is open (bytes or commands since the last cycle)
  Time window_end_ = kNever;
  uint32_t load_page_ = 0;
  bool load_has_data_ = false;
  bool load_prefixed_ = false;
  bool protect_after_ = false, unprotect_after_ = false;
  std::vector<int16_t> load_;  // per page offset: the byte loaded, or -1
  // The internal cycle.
  Work work_ = Work::None;
  Time busy_until_ = 0;
  uint32_t work_page_ = 0;
  std::vector<int16_t> work_bytes_;
  bool work_protect_ = false, work_unprotect_ = false;
  uint8_t last_byte_ = 0xFF;
  uint32_t cycles_ = 0;
  uint32_t chip_erases_ = 0;  // chip erases completed since the chip was made
};

}  // namespace sim
