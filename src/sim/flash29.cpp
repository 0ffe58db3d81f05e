/*
 * Models a flash chip that times its own program and erase operations once a command sequence has
 * been written. Two states share the work: step_ follows the sequence, and op_ tells which
 * operation is running or has timed out. A completed sequence fixes the end time and the outcome
 * in advance, and run_until carries them out when simulated time gets there. Until then reads
 * return status bits instead of data, so time has to be brought up to date before op_ or step_ is
 * trusted.
 */
#include "sim/flash29.h"

#include "parts/id_codes.h"

namespace sim {

namespace {

constexpr uint32_t kUnlock1 = kUnlockAddress1, kUnlock2 = kUnlockAddress2;
constexpr uint8_t kCmdUnlock1 = 0xAA, kCmdUnlock2 = 0x55, kCmdReset = 0xF0, kCmdAutoselect = 0x90,
                  kCmdProgram = 0xA0, kCmdErase = 0x80, kCmdChipErase = 0x10, kCmdSectorErase = 0x30;
constexpr uint8_t kDq7 = 0x80, kDq6 = 0x40, kDq5 = 0x20, kDq3 = 0x08, kDq2 = 0x04;

// A part answers with the first of its codes on record (parts/id_codes.h); the parts
// without a datasheet here with codes of this model's own (AMD's maker code).
constexpr Flash29Part on_record(std::string_view name, uint32_t size, uint32_t sector_bytes = 0,
                                bool sst = false) {
  const parts::IdCode c = parts::model_code_of(name);
  return {name, size, c.device, c.manufacturer, sector_bytes, sst};
}
constexpr Flash29Part own_code(std::string_view name, uint32_t size, uint8_t device) {
  const parts::IdCode c = parts::model_own_code(name, Flash29::kManufacturer, device);
  return {name, size, c.device, c.manufacturer};
}

constexpr Flash29Part kParts[] = {
    own_code("29F64", 8 * 1024, 0x61),   own_code("29F128", 16 * 1024, 0x62),
    own_code("29F256", 32 * 1024, 0x63), on_record("29F010", 128 * 1024),
    own_code("29F020", 256 * 1024, 0x64), on_record("29F040", 512 * 1024),
    on_record("SST39SF010A", 128 * 1024, 4 * 1024, true),
    on_record("SST39SF020A", 256 * 1024, 4 * 1024, true),
    on_record("SST39SF040", 512 * 1024, 4 * 1024, true),
};

// The SST39SF times: byte 14 us typical, 20 us at most; sector erase 18 / 25 ms; chip
// erase 70 / 100 ms (the drawn share of the maximum starts at 0.7).
void use_sst_times(Flash29& c) {
  c.program_lo = 14 * kUs;
  c.program_hi = 20 * kUs;
  c.sector_erase_max = 25 * kMs;
  c.chip_erase_max = 100 * kMs;
  c.erase_lo = 0.7;
  c.sector_window = 0;  // a sector erase starts at once: one sector a command
  // With this off, op_fails_ stays false: an operation that goes wrong ends at its drawn time, and
  // only the data read back shows it.
  c.time_limit_bit = false;
}

Time scaled(Time t, double factor) { return static_cast<Time>(static_cast<double>(t) * factor); }

constexpr uint64_t kProgramKey = 0x29F0, kEraseKey = 0x29F1;  // keys of the drawn times

}  // namespace

Flash29::Flash29(std::string_view name, uint32_t size, uint8_t device_code)
    : WeChip(name, size), device_code_(device_code) {
  set_sector_bytes(size / kSectors);
}

// Rebuilds the sector flags, which drops any selection, so it belongs before the first erase
// command. A 128 KB chip with 4 KB sectors gets 32 flags.
void Flash29::set_sector_bytes(uint32_t bytes) {
  sector_bytes_ = bytes;
  erase_sectors_.assign(cells_.size() / bytes, false);
}

bool Flash29::busy(Time now) {
  run_until(now);
  return op_ == Op::Program || op_ == Op::Erase || step_ == Step::SectorWindow;
}

bool Flash29::timed_out(Time now) {
  run_until(now);
  return op_ == Op::TimedOut;
}

// Both sides are masked alike, so a chip too small for the full unlock address still matches on
// the address bits it has.
bool Flash29::at(uint32_t address, uint32_t unlock) const {
  const uint32_t m = unlock_mask & cells_.mask();
  return (address & m) == (unlock & m);
}

void Flash29::write_end(uint32_t a, uint8_t d, Time now) {
  if (op_ == Op::Program || op_ == Op::Erase) return;  // embedded operation: ignored
  if (op_ == Op::TimedOut) {
    if (d == kCmdReset) op_ = Op::None;
    return;
  }
  if (step_ == Step::SectorWindow) {
    if (d == kCmdSectorErase) {
      erase_sectors_[sector_of(a)] = true;
      window_end_ = now + sector_window;
    } else {
      step_ = Step::Idle;  // the erase is cancelled
      erase_sectors_.assign(erase_sectors_.size(), false);
    }
    return;
  }
  // Tested before the reset command, because F0 is also a valid data byte to program.
  if (step_ == Step::ProgramData) {
    step_ = Step::Idle;
    start_program(a, d, now);
    return;
  }
  if (d == kCmdReset) {
    step_ = Step::Idle;
    autoselect_ = false;
    return;
  }
  Step next = Step::Idle;  // whatever does not continue a sequence ends it
  // A wrong byte is not tried as a new start: in AA AA 55 the second AA falls back to Idle, so the
  // 55 is lost too.
  switch (step_) {
    case Step::Idle:
      if (d == kCmdUnlock1 && at(a, kUnlock1)) next = Step::Unlock1;
      break;
    case Step::Unlock1:
      if (d == kCmdUnlock2 && at(a, kUnlock2)) next = Step::Unlock2;
      break;
    case Step::Unlock2:
      if (!at(a, kUnlock1)) break;
      if (d == kCmdAutoselect) autoselect_ = true;
      else if (autoselect_) break;  // only a reset leaves autoselect
      else if (d == kCmdProgram) next = Step::ProgramData;
      else if (d == kCmdErase) next = Step::Erase3;
      break;
    case Step::Erase3:
      if (d == kCmdUnlock1 && at(a, kUnlock1)) next = Step::Erase4;
      break;
    case Step::Erase4:
      if (d == kCmdUnlock2 && at(a, kUnlock2)) next = Step::Erase5;
      break;
    case Step::Erase5:
      // Chip erase needs the unlock address, while for a sector erase the address picks the sector
      // and is not checked. The latter only opens the window; run_until starts the erase.
      if (d == kCmdChipErase && at(a, kUnlock1)) {
        erase_sectors_.assign(erase_sectors_.size(), true);
        start_erase(now);
      } else if (d == kCmdSectorErase) {
        erase_sectors_.assign(erase_sectors_.size(), false);
        erase_sectors_[sector_of(a)] = true;
        window_end_ = now + sector_window;
        next = Step::SectorWindow;
      }
      break;
    case Step::ProgramData:
    case Step::SectorWindow: break;  // handled above
  }
  step_ = next;
}

// Programming can only clear bits. Writing F1 over 0F leaves 01, which differs from the data, so
// with time_limit_bit set the operation runs to program_limit and times out.
void Flash29::start_program(uint32_t a, uint8_t d, Time now) {
  // The cells take the data at once; reads show status until the operation ends.
  cells_.clear_bits(a, static_cast<uint8_t>(~d));
  const Time drawn = draw_time(cells_.faults.seed, kProgramKey ^ (uint64_t{a} << 16), ops_++, program_lo, program_hi);
  const Time t = scaled(drawn, cells_.faults.write_time_factor * cells_.slow_factor(a));
  op_fails_ = time_limit_bit && (cells_.read(a) != d || t > program_limit);
  op_ = Op::Program;
  op_erasing_ = false;
  op_data_ = d;
  op_end_ = now + (op_fails_ ? program_limit : t);
}

void Flash29::start_erase(Time now) {
  int n = 0;
  for (const bool s : erase_sectors_) n += s;
  // Selecting every sector one by one also counts as a chip erase and takes its time, not the sum
  // of the sector times.
  const bool chip = n == static_cast<int>(erase_sectors_.size());
  const double u = erase_lo + (erase_hi - erase_lo) * cell_uniform(cells_.faults.seed, kEraseKey, ops_++);
  const Time max = chip ? chip_erase_max : sector_erase_max * static_cast<Time>(n);
  const Time t = scaled(max, u * cells_.faults.write_time_factor);
  bool fails = cells_.faults.never_erases || t > erase_limit;
  // One such cell in a selected sector fails the whole erase, whatever the other sectors do.
  for (const StuckCell& c : cells_.faults.stuck)
    if (c.never_set && erase_sectors_[sector_of(c.address & cells_.mask())]) fails = true;
  fails = fails && time_limit_bit;  // without DQ5 the erase ends at its time all the same
  op_ = Op::Erase;
  op_erasing_ = true;
  op_fails_ = fails;
  op_end_ = now + (fails ? erase_limit : t);
  // Closes the window; otherwise the next run_until would start the same erase again.
  step_ = Step::Idle;
}

void Flash29::erase_sectors() {
  for (uint32_t s = 0; s < erase_sectors_.size(); ++s)
    if (erase_sectors_[s])
      for (uint32_t a = s * sector_bytes_; a < (s + 1) * sector_bytes_; ++a) cells_.erase(a);
}

void Flash29::run_until(Time now) {
  // The erase is dated from the end of the window, so one late call can both start and finish it
  // below. A write in progress holds the window open, letting write_end still add its sector.
  if (step_ == Step::SectorWindow && !in_write() && now >= window_end_) start_erase(window_end_);
  if ((op_ == Op::Program || op_ == Op::Erase) && now >= op_end_) {
    if (op_ == Op::Erase) erase_sectors();
    op_ = op_fails_ ? Op::TimedOut : Op::None;
    // After a timeout the flags stay, since status needs them for DQ2; the next erase command sets
    // them afresh.
    if (op_ == Op::None) erase_sectors_.assign(erase_sectors_.size(), false);
  }
}

uint8_t Flash29::status(uint32_t a) const {
  const uint8_t toggle = (reads() & 1) ? kDq6 : 0;
  // op_erasing_ may still be false from an earlier program while a sector window is open, so op_
  // is tested too. For data 35, DQ7 reads 1 until the operation ends, then 0.
  if (!op_erasing_ && op_ != Op::None) {  // program running or timed out
    const uint8_t s = static_cast<uint8_t>((~op_data_ & kDq7) | toggle);
    return op_ == Op::TimedOut ? static_cast<uint8_t>(s | kDq5) : s;
  }
  const bool in_sector = erase_sectors_[sector_of(a)];
  uint8_t s = toggle;
  // DQ3 at 0 tells the host that another sector can still be added.
  if (step_ != Step::SectorWindow) s |= kDq3;
  if (in_sector && (reads() & 1)) s |= kDq2;
  if (op_ == Op::TimedOut) s |= kDq5;
  return s;
}

uint8_t Flash29::read_byte(uint32_t a, Time) {
  if (op_ != Op::None || step_ == Step::SectorWindow) return status(a);
  if (autoselect_) {
    switch (a & 0x03) {
      case 0: return manufacturer_;
      case 1: return device_code_;
      default: return 0x00;  // sector not protected
    }
  }
  return cells_.read(a);
}

// Bits already cleared by an interrupted program stay cleared, but an interrupted erase leaves its
// sectors as they were, because cells are erased only at the end.
void Flash29::on_power(bool on, Time now) {
  if (!on && (op_ == Op::Program || op_ == Op::Erase))
    note(now, true, "Vcc removed during an embedded operation");
  step_ = Step::Idle;
  autoselect_ = false;
  op_ = Op::None;
  erase_sectors_.assign(erase_sectors_.size(), false);
}

std::span<const Flash29Part> flash29_parts() { return kParts; }

std::unique_ptr<Flash29> make_flash29(std::string_view name) {
  for (const Flash29Part& p : kParts) {
    if (p.name != name) continue;
    auto chip = std::make_unique<Flash29>(p.name, p.size, p.device_code);
    chip->manufacturer_ = p.manufacturer;
    if (p.sector_bytes != 0) chip->set_sector_bytes(p.sector_bytes);
    if (p.sst) use_sst_times(*chip);
    return chip;
  }
  return nullptr;
}

}  // namespace sim
