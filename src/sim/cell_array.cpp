/*
 * Models how memory cells take writes, pulses and erases, with injected faults applied on top.
 * Programming by pulses runs from PulseCells::pulse, which adds up charge per bit, to
 * CellArray::clear_bits once a bit reaches its threshold. Thresholds are not stored: they are
 * recomputed from the fault seed, address and bit, so they stay the same for the whole run. The
 * two classes share no charge state, so erasing a cell in CellArray leaves its partial charges in
 * PulseCells until forget or forget_all is called.
 */
#include "sim/cell_array.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

uint64_t mix(uint64_t x) {  // splitmix64 finaliser
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

// Stored charges saturate at this many steps; the top of the threshold range is
// kHiSteps, which leaves room for slow cells up to about 16 times the range.
constexpr uint32_t kHiSteps = 4000;
constexpr uint32_t kMaxSteps = 0xFFFF;

}  // namespace

uint64_t cell_hash(uint64_t seed, uint64_t a, uint64_t b) {
  return mix(mix(seed ^ 0x9E3779B97F4A7C15ull) ^ mix(a * 0x100000001B3ull + b));
}

double cell_uniform(uint64_t seed, uint64_t a, uint64_t b) {
  // The top 53 bits fit a double exactly, so the largest result is still below 1.0.
  return static_cast<double>(cell_hash(seed, a, b) >> 11) * 0x1.0p-53;
}

Time draw_time(uint64_t seed, uint64_t a, uint64_t b, Time lo, Time hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<Time>(cell_uniform(seed, a, b) * static_cast<double>(hi - lo));
}

// ---- CellArray -------------------------------------------------------------

uint16_t CellArray::apply_stuck(uint32_t a, uint16_t v) const {
  // The caller masks a; only the fault's address is reduced here. A bit named in both masks reads
  // 0, because never_set is applied last.
  for (const StuckCell& s : faults.stuck)
    if ((s.address & mask_) == a) v = static_cast<uint16_t>((v | s.never_clear) & ~s.never_set & ones_);
  return v;
}

uint16_t CellArray::with_stuck(uint32_t address, uint16_t v) const {
  // Compares whole addresses, so unlike apply_stuck a fault address past the array's size does not
  // wrap onto another cell.
  for (const StuckCell& s : faults.stuck)
    if (s.address == address) v = static_cast<uint16_t>((v | s.never_clear) & ~s.never_set & ones_);
  return v;
}

uint16_t CellArray::flaky_read(uint32_t a, uint16_t v) {
  for (FlakyCell& f : faults.flaky)
    if ((f.address & mask_) == a && ++f.reads % 2 == 0) v = static_cast<uint16_t>((v ^ f.flip) & ones_);
  return v;
}

uint16_t CellArray::sample_out(uint32_t a, uint16_t v) {
  a &= mask_;
  for (FlakyCell& f : faults.flaky) {
    if ((f.address & mask_) != a) continue;
    if (f.arrived) {
      f.arrived = false;
      ++f.reads;
    }
    // Zero is even too: without the second test, a sample taken before any read cycle would come
    // out inverted.
    if (f.reads % 2 == 0 && f.reads > 0) v = static_cast<uint16_t>((v ^ f.flip) & ones_);
  }
  return v;
}

void CellArray::note_write(uint32_t a) {
  for (WeakCell& w : faults.weak)
    if ((w.address & mask_) == (a & mask_)) w.written = now_;
}

void CellArray::clear_bits(uint32_t a, uint16_t zeros) {
  a &= mask_;
  touched(a);
  data_[a] = apply_stuck(a, static_cast<uint16_t>(data_[a] & ~zeros));
}

void CellArray::write(uint32_t a, uint16_t v) {
  a &= mask_;
  touched(a);
  v &= ones_;
  if (faults.never_erases) v &= data_[a];
  data_[a] = apply_stuck(a, v);
}

void CellArray::erase(uint32_t a) {
  a &= mask_;
  // Noted before the never_erases exit, so even an erase that changes nothing restarts a weak
  // cell's hold time.
  touched(a);
  if (faults.never_erases) return;
  data_[a] = apply_stuck(a, ones_);
}

void CellArray::erase_all() {
  for (uint32_t a = 0; a < size(); ++a) erase(a);
}

double CellArray::slow_factor(uint32_t a) const {
  for (const SlowCell& s : faults.slow)
    if ((s.address & mask_) == (a & mask_)) return s.factor;
  return 1.0;
}

std::vector<uint8_t> CellArray::bytes() const {
  std::vector<uint8_t> out(data_.size());
  for (uint32_t a = 0; a < out.size(); ++a) out[a] = static_cast<uint8_t>(read(a));
  return out;
}

// Stuck bits are not worked into the stored data here; read() applies them, so contents loaded
// over a stuck cell still read with the fault.
void CellArray::load(const std::vector<uint8_t>& bytes) {
  std::fill(data_.begin(), data_.end(), ones_);
  std::copy_n(bytes.begin(), std::min(bytes.size(), data_.size()), data_.begin());
}

// ---- PulseCells ------------------------------------------------------------

void PulseCells::configure(Time lo, Time hi) {
  lo_ = lo;
  hi_ = std::max(lo, hi);
  // With hi_ = 100000 ns a step is 25 ns. Stored counts are in these steps, so a new unit makes
  // the old pages meaningless and they are dropped.
  unit_ = std::max<Time>(1, hi_ / kHiSteps);
  pages_.clear();
}

Time PulseCells::threshold(const CellArray& cells, uint32_t a, int bit) const {
  for (const StuckCell& s : cells.faults.stuck)
    if ((s.address & cells.mask()) == (a & cells.mask()) && (s.never_clear >> bit & 1)) return kNever;
  // Most of the spread is between bytes, skewed towards quick cells, so that many
  // bytes take one pulse and a few need several; the bits of a byte differ by 10 %.
  const uint64_t seed = cells.faults.seed;
  const uint32_t at = a & cells.mask();
  const double u = cell_uniform(seed, at, 0x100);
  // With lo_ 100, hi_ 500 and u 0.5 the byte draws 100 + 400 * 0.25 = 200, and its bits land
  // between 180 and 200. The slow factor comes after the clamp, so it can push a threshold past
  // hi_.
  const double byte = static_cast<double>(lo_) + static_cast<double>(hi_ - lo_) * u * u;
  const double t = std::max(static_cast<double>(lo_), byte * (0.9 + 0.1 * cell_uniform(seed, at, static_cast<uint64_t>(bit))));
  return static_cast<Time>(std::llround(t * cells.slow_factor(a)));
}

uint16_t* PulseCells::charge(uint32_t a, bool make) {
  const uint32_t page = a / kPageBytes;
  if (page >= pages_.size()) {
    if (!make) return nullptr;
    pages_.resize(page + 1);
  }
  if (!pages_[page]) {
    if (!make) return nullptr;
    pages_[page] = std::make_unique<Page>();
    pages_[page]->fill(0);
  }
  // Eight counters per byte: address 0x102 starts at index 16 of page 1.
  return pages_[page]->data() + (a % kPageBytes) * 8;
}

const uint16_t* PulseCells::charge(uint32_t a) const {
  const uint32_t page = a / kPageBytes;
  if (page >= pages_.size() || !pages_[page]) return nullptr;
  return pages_[page]->data() + (a % kPageBytes) * 8;
}

void PulseCells::pulse(CellArray& cells, uint32_t a, uint8_t zeros, Time width) {
  a &= cells.mask();
  cells.touched(a);
  zeros &= cells.read(a);  // bits already 0 take nothing more
  if (!zeros || !width) return;
  uint16_t* q = charge(a, true);
  // For a 25 ns unit, a 60 ns pulse gives (60 + 24) / 25 = 3 steps.
  const uint64_t steps = (width + unit_ - 1) / unit_;  // rounded up: a pulse never counts short
  uint8_t cleared = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(zeros >> bit & 1)) continue;
    q[bit] = static_cast<uint16_t>(std::min<uint64_t>(kMaxSteps, q[bit] + steps));
    const Time thr = threshold(cells, a, bit);
    if (thr != kNever && static_cast<Time>(q[bit]) * unit_ >= thr) {
      cleared |= static_cast<uint8_t>(1u << bit);
      // A cleared bit starts from nothing if it is erased and programmed again.
      q[bit] = 0;
    }
  }
  if (cleared) cells.clear_bits(a, cleared);
}

uint8_t PulseCells::weak_zeros(const CellArray& cells, uint32_t a, double margin) const {
  a &= cells.mask();
  const uint16_t* q = charge(a);
  if (!q) return 0;
  uint8_t weak = 0;
  const uint8_t ones = cells.read(a);
  for (int bit = 0; bit < 8; ++bit) {
    // A bit that already reads 0 is fully programmed, and one without charge has had no pulse;
    // neither is weak.
    if (!(ones >> bit & 1) || !q[bit]) continue;
    const Time thr = threshold(cells, a, bit);
    if (thr != kNever && static_cast<double>(q[bit] * unit_) >= margin * static_cast<double>(thr))
      weak |= static_cast<uint8_t>(1u << bit);
  }
  return weak;
}

void PulseCells::forget(uint32_t a) {
  // The address is used unmasked, whereas pulse files charges under the masked one, so pass an
  // address within the array. A page never pulsed is not created.
  if (uint16_t* q = charge(a, false)) std::fill(q, q + 8, uint16_t{0});
}

}  // namespace sim
