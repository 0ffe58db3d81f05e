/*
 * Collects bus writes into a page load and turns it into one timed write cycle. write_end queues
 * each accepted cycle and resolve decides whether the queue begins a command or is data for load_.
 * When no write follows within the load window, run_until calls end_load, which moves the load
 * into the work_ fields, and finish_work later applies it to the cells. While work_ is set, writes
 * are ignored and reads return status.
 */
#include "sim/page_write.h"

#include <algorithm>

namespace sim {

PageWriteChip::PageWriteChip(std::string_view name, uint32_t size, const Policy& policy, Time tWC)
    : WeChip(name, size),
      write_cycle(tWC),
      policy_(policy),
      load_(policy.page_bytes, -1),
      work_bytes_(policy.page_bytes, -1) {}

bool PageWriteChip::busy(Time now) {
  run_until(now);
  return work_ != Work::None;
}

// In load_ and work_bytes_, -1 marks a byte not loaded, which no data value can equal. Work
// already under way is not touched.
void PageWriteChip::reset_load() {
  pending_count_ = 0;
  loading_ = false;
  window_end_ = kNever;
  load_has_data_ = false;
  load_prefixed_ = false;
  protect_after_ = unprotect_after_ = false;
  std::fill(load_.begin(), load_.end(), int16_t{-1});
}

void PageWriteChip::write_end(uint32_t address, uint8_t data, Time now) {
  if (work_ != Work::None) return;                      // busy: ignored
  if (now - powered_since() < power_up_delay) return;   // still in the power-up lockout
  // resolve leaves the queue empty or as an unfinished command, so it never outgrows the longest
  // command; pending_ must have room for that many.
  pending_[pending_count_++] = {address, data};
  loading_ = true;
  window_end_ = now + load_window;
  resolve(now);
}

// The sequence the pending cycles begin (or complete), or -1 if they begin none.
int PageWriteChip::match(bool& complete) const {
  const uint32_t m = cells_.mask();
  int found = -1;
  complete = false;
  for (size_t s = 0; s < policy_.commands.size(); ++s) {
    const auto& cycles = policy_.commands[s].cycles;
    if (static_cast<size_t>(pending_count_) > cycles.size()) continue;
    bool prefix = true;
    for (int i = 0; i < pending_count_ && prefix; ++i) {
      const uint32_t want = (cycles[i].second_address ? kUnlockAddress2 : kUnlockAddress1) & m;
      prefix = pending_[i].address == want && pending_[i].data == cycles[i].data;
    }
    if (!prefix) continue;
    // A complete match wins at once, so a command that is the beginning of a longer one would hide
    // the longer one.
    if (static_cast<size_t>(pending_count_) == cycles.size()) {
      complete = true;
      return static_cast<int>(s);
    }
    found = static_cast<int>(s);
  }
  return found;
}

// Only the oldest cycle is given up at a time. If X Y began a command and Z breaks it, X becomes
// data and Y Z is matched afresh, so a command starting later in the queue is still found.
void PageWriteChip::resolve(Time now) {
  while (pending_count_ > 0) {
    bool complete = false;
    const int s = match(complete);
    if (s >= 0 && !complete) return;  // wait for the next cycle
    if (s >= 0) {
      pending_count_ = 0;
      const PageCommand c = policy_.commands[static_cast<size_t>(s)].command;
      if (c == PageCommand::Protect) {
        load_prefixed_ = true;
        // With protection already on, the prefix merely permits this load.
        protect_after_ = !protection;
      } else if (c == PageCommand::Unprotect) {
        load_prefixed_ = true;
        unprotect_after_ = true;
      } else {
        family_command(c, now);
      }
      return;
    }
    // Not a command after all: the first pending cycle is a data byte of the load.
    const Written w = pending_[0];
    std::copy(pending_ + 1, pending_ + pending_count_, pending_);
    --pending_count_;
    load_byte(w.address, w.data, now);
    if (!loading_) return;  // the load was abandoned
  }
}

void PageWriteChip::load_byte(uint32_t address, uint8_t data, Time now) {
  const uint32_t page = address / policy_.page_bytes;
  if (!load_has_data_) {
    load_page_ = page;
    load_has_data_ = true;
  } else if (page != load_page_) {
    note(now, true, "byte for another page during a page load");
    if (policy_.abandon_other_page) {
      reset_load();
      return;
    }
  }
  // Where the load is not abandoned, a byte for another page lands in the first one. With 64-byte
  // pages and a load in page 2, address 0xC5 goes to offset 5 and is written at 0x85.
  load_[address % policy_.page_bytes] = data;
  last_byte_ = data;
}

void PageWriteChip::end_load(Time at) {
  while (pending_count_ > 0 && loading_) {  // an unfinished command: its bytes are data
    const Written w = pending_[0];
    std::copy(pending_ + 1, pending_ + pending_count_, pending_);
    --pending_count_;
    load_byte(w.address, w.data, at);
  }
  const bool protection_sequence = protect_after_ || unprotect_after_;
  if (!load_has_data_ && (!protection_sequence || policy_.protection_needs_load)) {
    reset_load();
    return;
  }
  const bool allowed = !protection || load_prefixed_;
  // A refused load still keeps the chip busy for a full cycle, but finish_work changes nothing.
  work_ = allowed ? Work::Write : Work::Discard;
  work_page_ = load_page_;
  work_bytes_.swap(load_);
  if (!load_has_data_) std::fill(work_bytes_.begin(), work_bytes_.end(), int16_t{-1});
  work_protect_ = allowed && protect_after_;
  work_unprotect_ = allowed && unprotect_after_;
  // The cycle count is part of the key, so each cycle draws its own duration, repeatable from the
  // seed.
  const double u = busy_lo + (busy_hi - busy_lo) * cell_uniform(cells_.faults.seed, 0xC7C1E, cycles_++);
  busy_until_ = at + static_cast<Time>(static_cast<double>(write_cycle) * u * cells_.faults.write_time_factor);
  reset_load();
}

void PageWriteChip::finish_work() {
  if (work_ == Work::Write) {
    // A load of only a protection command has no valid page; without this test a whole_page part
    // would erase one.
    const bool any = std::any_of(work_bytes_.begin(), work_bytes_.end(), [](int16_t b) { return b >= 0; });
    const uint32_t base = work_page_ * policy_.page_bytes;
    for (uint32_t i = 0; any && i < policy_.page_bytes; ++i) {
      const int16_t b = work_bytes_[i];
      // Bytes not loaded keep their contents, except on whole_page parts, where they end up
      // erased.
      if (b < 0 && !policy_.whole_page) continue;
      cells_.erase(base + i);  // erase before write is built in
      if (b >= 0) cells_.clear_bits(base + i, static_cast<uint8_t>(~b));
    }
    if (work_protect_) protection = true;
    if (work_unprotect_) protection = false;
  } else if (work_ == Work::EraseAll) {
    // The count carries over between chip erases: a cell with slow factor 2.5 first erases on the
    // third.
    ++chip_erases_;
    for (uint32_t a = 0; a < cells_.size(); ++a)
      if (cells_.slow_factor(a) <= static_cast<double>(chip_erases_)) cells_.erase(a);
  }
  work_ = Work::None;
}

void PageWriteChip::run_until(Time now) {
  // The cycle starts at the window's end, not at the time of this call, so one late call can both
  // close the load and finish its work.
  if (loading_ && !in_write() && now >= window_end_) end_load(window_end_);
  if (work_ != Work::None && now >= busy_until_) finish_work();
}

void PageWriteChip::start_chip_erase(Time now, Time duration) {
  reset_load();
  work_ = Work::EraseAll;
  // Makes bit 7 of the status read 0 during the erase.
  last_byte_ = 0xFF;
  busy_until_ = now + static_cast<Time>(static_cast<double>(duration) * cells_.faults.write_time_factor);
}

uint8_t PageWriteChip::read_byte(uint32_t address, Time now) {
  if (work_ == Work::None) return idle_read(address, now);
  // Example: after last byte 0x95, successive reads alternate between 0x15 and 0x55.
  const uint8_t toggle = (reads() & 1) ? 0x40 : 0x00;
  return static_cast<uint8_t>((~last_byte_ & 0x80) | toggle | (last_byte_ & 0x3F));
}

void PageWriteChip::on_power(bool on, Time now) {
  if (on) return;
  if (work_ == Work::Write || work_ == Work::EraseAll)
    note(now, true, "Vcc removed during a write cycle");
  // finish_work never runs for the dropped work, so cells and protection stay as they were.
  work_ = Work::None;
  reset_load();
}

}  // namespace sim
