// What every chip model keeps below the pins: the array of cells (bytes, or the 12- and
// 14-bit words of a PIC) with its injected faults, a seeded generator for per-cell
// properties, and programming by accumulated pulse time (EPROM and 28F cells).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/chip.h"

namespace sim {

// Seeded per-cell randomness: the same seed and keys always give the same value, so a
// chip's slow cells are where they were in the previous run of a test.
uint64_t cell_hash(uint64_t seed, uint64_t a, uint64_t b);
double cell_uniform(uint64_t seed, uint64_t a, uint64_t b);  // in [0, 1)

// A time drawn from [lo, hi] for the keys.
Time draw_time(uint64_t seed, uint64_t a, uint64_t b, Time lo, Time hi);

// A cell with bits that do not follow programming or erasing. The address is the
// cell's in the model's own address map (documented with each model).
struct StuckCell {
  uint32_t address;
  uint16_t never_clear;  // these bits stay 1: programming does not reach them
  uint16_t never_set;    // these bits stay 0: erasing does not reach them
};

// A cell whose bits need `factor` times their drawn pulse time (or erase time).
struct SlowCell {
  uint32_t address;
  double factor;
};

// A weak cell: it reads as written until `hold` after its last write (program pulse,
// byte or page write, erase), then with `flip` inverted, as a cell that loses its
// charge does. Only a later read shows it: a read-back right after the write passes.
struct WeakCell {
  uint32_t address;
  uint8_t flip;
  Time hold;
  Time written = kNever;  // kept by the chip: when the cell was last written
};

// A slow output: the first `wrong_reads` reads of the address give the byte with `flip`
// inverted, the next ones the byte itself. A read kRetryGap or more after the last one
// counts from 1 again.
struct SlowOutput {
  static constexpr Time kRetryGap = 1 * kMs;
  uint32_t address;
  int wrong_reads;
  uint8_t flip = 0x01;
  // Kept by the chip:
  int tries = 0;            // reads in this run
  bool arrived = false;     // the address came up and was not read yet
  Time last_read = kNever;
};

// A fading cell: the first read after each write gives the word as written, every later
// one the word with `flip` inverted. A read-back right after programming passes; only a
// later verify finds it (PIC program memory).
struct FadingCell {
  uint32_t address;
  uint16_t flip;
  int reads = 0;  // kept by the chip: reads since the cell was last written
};

// A flaky cell: the bits of `flip` invert on every read of the cell through the chip's
// outputs (the first read gives them as stored, the second inverted, and so on; a read
// of a parallel chip is one read cycle, its outputs turned on), so that
// reads of the same contents disagree in a way a test can count on. Only reads out of
// the chip see it: the cells themselves, and what the chip compares inside, are right.
struct FlakyCell {
  uint32_t address;
  uint16_t flip;
  uint32_t reads = 0;    // kept by the chip: reads of the cell so far
  bool arrived = false;  // parallel chips: a read cycle began and did not read it yet
};

// Faults a test can inject into one chip. Set them before driving the chip.
struct CellFaults {
  uint64_t seed = 1;              // seed of the per-cell thresholds and cycle times
  std::vector<StuckCell> stuck;
  std::vector<SlowCell> slow;     // also: a chip erase of an AT29C reaches the cell only
                                  // after `factor` chip erases
  std::vector<WeakCell> weak;
  std::vector<SlowOutput> slow_output;
  std::vector<FadingCell> fading;
  std::vector<FlakyCell> flaky;
  double write_time_factor = 1.0; // internal write, program and erase cycles last longer
  bool never_erases = false;      // no bit ever goes from 0 back to 1
};

// The cells of a chip, `ones` the erased cell (0xFF for bytes). Writes go through
// here so that the faults hold whatever model writes them. The size is a power of two
// (every catalogue size is; a model with a map of another size rounds it up), or 0.
class CellArray {
 public:
  explicit CellArray(uint32_t size, uint16_t ones = 0xFF) : data_(size, ones), mask_(size - 1), ones_(ones) {}

  uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
  uint32_t mask() const { return mask_; }
  uint16_t ones() const { return ones_; }

  // The cell as it reads.
  uint16_t read(uint32_t a) const {
    uint16_t v = data_[a & mask_];
    if (!faults.stuck.empty()) v = apply_stuck(a & mask_, v);
    return v;
  }

  // The cell as one read out of the chip gives it: a flaky cell counts the read.
  uint16_t read_out(uint32_t a) {
    const uint16_t v = read(a);
    return faults.flaky.empty() ? v : flaky_read(a & mask_, v);
  }
  // read_out for a chip whose reads are samples of its outputs: a flaky cell at `a`
  // counts one read in each read cycle, at its first sample; its value then holds for
  // the rest of the cycle.
  uint16_t sample_out(uint32_t a, uint16_t v);
  // A read cycle began (the outputs turned on).
  void read_cycle_began() {
    for (FlakyCell& f : faults.flaky) f.arrived = true;
  }

  // 1 -> 0 only: the bits of `zeros` that are 1 become 0.
  void clear_bits(uint32_t a, uint16_t zeros);
  // Electrically erasable cells: both ways, unless the chip never erases.
  void write(uint32_t a, uint16_t v);
  // The cell back to ones (erase), as far as the faults let it.
  void erase(uint32_t a);
  void erase_all();

  // A model whose fault addresses are not its cell indices (the PIC's counter
  // addresses) keeps the cells as written and applies the stuck bits at `address`
  // itself on reading.
  uint16_t stored(uint32_t a) const { return data_[a & mask_]; }
  void store(uint32_t a, uint16_t v) { data_[a & mask_] = static_cast<uint16_t>(v & ones_); }
  void store_all(uint16_t v) { std::fill(data_.begin(), data_.end(), static_cast<uint16_t>(v & ones_)); }
  uint16_t with_stuck(uint32_t address, uint16_t v) const;

  double slow_factor(uint32_t a) const;

  // The simulated time the chip is at, for the weak cells' write times.
  void set_time(Time now) { now_ = now; }
  // A write reached the cell at a (also a pulse that cleared nothing).
  void touched(uint32_t a) {
    if (!faults.weak.empty()) note_write(a);
  }

  // Byte cells as they read, and setup for tests and socket files: taken as they are;
  // missing bytes are erased, surplus bytes dropped.
  std::vector<uint8_t> bytes() const;
  void load(const std::vector<uint8_t>& bytes);

  CellFaults faults;

 private:
  uint16_t apply_stuck(uint32_t a, uint16_t v) const;
  uint16_t flaky_read(uint32_t a, uint16_t v);
  void note_write(uint32_t a);
  std::vector<uint16_t> data_;
  Time now_ = 0;
  uint32_t mask_;
  uint16_t ones_;
};

// Programming by accumulated pulse time. Each bit has a threshold in [lo, hi] drawn
// from the seed (times its cell's slow factor); every pulse adds its width to the bits it
// is asked to clear, and a bit clears once its total reaches the threshold. Totals
// are kept per bit in pages of 256 bytes, made when a page first gets a pulse.
class PulseCells {
 public:
  PulseCells(Time lo, Time hi) { configure(lo, hi); }

  // New threshold range; forgets every partial charge.
  void configure(Time lo, Time hi);
  Time lo() const { return lo_; }
  Time hi() const { return hi_; }

  // A pulse of `width` on the bits of `zeros` at address a.
  void pulse(CellArray& cells, uint32_t a, uint8_t zeros, Time width);
  // Bits still 1 whose charge has reached `margin` (0..1) of their threshold: weakly
  // programmed bits, which a normal read already sees as 0.
  uint8_t weak_zeros(const CellArray& cells, uint32_t a, double margin) const;
  // The byte's partial charges are gone (it was erased).
  void forget(uint32_t a);
  void forget_all() { pages_.clear(); }

  Time threshold(const CellArray& cells, uint32_t a, int bit) const;

 private:
  static constexpr uint32_t kPageBytes = 256;
  using Page = std::array<uint16_t, kPageBytes * 8>;
  uint16_t* charge(uint32_t a, bool make);
  const uint16_t* charge(uint32_t a) const;

  Time lo_ = 0, hi_ = 0;
  Time unit_ = 1;  // ns per step of a stored charge
  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace sim
