/*
 * Measures how evenly the port can be written and turns the figures into a forecast for AT29C
 * sector loads and protection sequences. Each measurement repeats one harmless access for a fixed
 * time and counts the gaps longer than kLoadGapLimitNs. On real hardware there are two phases,
 * first without and then with real-time scheduling, so the order in which that scheduling is
 * dropped and requested decides what each figure means. The verdicts scale the measured time per
 * access up to a byte, a sector load and a whole chip.
 */
#include "app/batch/timing_check.h"

#include <cstdio>
#include <string>

#include "chips/parallel/load_window.h"
#include "hw/port.h"
#include "platform/port_timing.h"
#include "platform/realtime.h"

namespace {

constexpr uint64_t kPhaseNs = 2'000'000'000;  // each measurement
// Port accesses from one AT29C byte's strobe to the next: 19 address bits of three
// data writes each, data_drive off and on, the byte, the strobe on and off.
constexpr uint64_t kAccessesPerByte = 19 * 3 + 2 + 1 + 2;

struct Sized {
  const char* name;
  uint64_t bytes, sector;
};
constexpr Sized kChips[] = {{"AT29C256", 32 * 1024, 64}, {"AT29C040A", 512 * 1024, 256}};
constexpr uint64_t kProtectionBytes = 6;

// One access of the idle pattern: the idle state written again, register by register.
void idle_access() {
  // Kept between calls, so that successive accesses alternate between the control and the data
  // register, within a measurement and across measurements.
  static bool control = false;
  control = !control;
  if (control) write_control();
  else write_data();
}

double us(uint64_t ns) { return static_cast<double>(ns) / 1000.0; }

// With no accesses counted the division uses 1, so the line still prints.
void print_figures(std::FILE* out, const char* how, const platform::PortTiming& t) {
  std::fprintf(out, "timing %s: %llu accesses in %.2f s, %.2f us each; largest gap %.1f us; "
              "%llu gaps over %llu us\n",
              how, static_cast<unsigned long long>(t.accesses), static_cast<double>(t.span_ns) / 1e9,
              static_cast<double>(t.span_ns) / 1000.0 / static_cast<double>(t.accesses ? t.accesses : 1),
              us(t.largest_gap_ns), static_cast<unsigned long long>(t.gaps_over),
              static_cast<unsigned long long>(kLoadGapLimitNs / 1000));
}

// What the figures of one measurement mean, in plain words.
void print_verdict(std::FILE* out, const char* how, const platform::PortTiming& t) {
  const double access = static_cast<double>(t.span_ns) / static_cast<double>(t.accesses ? t.accesses : 1);
  const double byte_ns = access * static_cast<double>(kAccessesPerByte);
  // If the average byte alone exceeds the limit, a count of stray gaps says nothing useful, so the
  // estimates below are skipped.
  if (byte_ns > static_cast<double>(kLoadGapLimitNs)) {
    std::fprintf(out, "%s: one AT29C byte takes about %.0f us here, more than the %llu us Tarn allows "
                "between two bytes of a load: every sector load would be taken as cut and the "
                "write would fail. Use --port=io or a faster port.\n",
                how, byte_ns / 1000.0, static_cast<unsigned long long>(kLoadGapLimitNs / 1000));
    return;
  }
  const double seconds = static_cast<double>(t.span_ns) / 1e9;
  // Gaps per second of measured time: 3 gaps in 2 s give 1.5. A span of zero gives 0 instead of a
  // division by zero.
  const double cuts_per_s = seconds > 0 ? static_cast<double>(t.gaps_over) / seconds : 0;
  if (t.gaps_over == 0) {
    std::fprintf(out, "%s: no gap reached the AT29C load window: sector loads and protection "
                "sequences hold (one AT29C byte takes about %.0f us here).\n",
                how, byte_ns / 1000.0);
    return;
  }
  std::fprintf(out, "%s: %llu gaps wider than an AT29C load allows, about %.1f a second; each cuts "
              "the load it falls into, which Tarn then loads again.\n",
              how, static_cast<unsigned long long>(t.gaps_over), cuts_per_s);
  for (const Sized& c : kChips) {
    // At 62 us a byte the 32768 bytes of the AT29C256 load in about 2.0 s; with 1.5 gaps a second
    // that makes about 3 cuts among its 512 sectors.
    const double loading_s = static_cast<double>(c.bytes) * byte_ns / 1e9;
    const double sectors = static_cast<double>(c.bytes / c.sector);
    double cuts = cuts_per_s * loading_s;
    // A sector is counted as cut at most once, so the estimate stops at the number of sectors.
    if (cuts > sectors) cuts = sectors;
    char many[32];
    if (cuts < 1) std::snprintf(many, sizeof many, "fewer than one");
    else std::snprintf(many, sizeof many, "about %.0f", cuts);
    std::fprintf(out, "  an %s (%llu sectors) loads for about %.1f s: %s of its sector loads "
                "would be cut%s\n",
                c.name, static_cast<unsigned long long>(c.bytes / c.sector), loading_s, many,
                cuts / sectors > 0.05 ? ", too many to rely on loading them again" : "");
  }
  // Six bytes at 62 us take 372 us; at 1.5 gaps a second one sequence in about 1792 is cut.
  const double sequence_s = static_cast<double>(kProtectionBytes) * byte_ns / 1e9;
  std::fprintf(out, "  a protection sequence (6 bytes) is cut about once in %.0f\n",
              cuts_per_s * sequence_s > 0 ? 1.0 / (cuts_per_s * sequence_s) : 0.0);
}

}  // namespace

// The port is put into its idle state by power_off before the first measurement and again after
// each one, since idle_access keeps writing the registers in between.
int timing_check(bool simulated, std::FILE* out) {
  power_off();
  if (simulated) {
    const platform::PortTiming t = platform::measure_port_timing(idle_access, kPhaseNs, kLoadGapLimitNs);
    power_off();
    print_figures(out, "on the simulated board", t);
    print_verdict(out, "simulated board", t);
    std::fprintf(out, "These are the simulated board's figures (its own clock, no system in between); "
                "run check --timing with --port=parport or --port=io to measure this machine.\n");
    // The simulated board runs on its own clock, so scheduling is left alone and the second phase
    // is skipped.
    return 0;
  }
  const bool was_realtime = platform::realtime_active();
  // Real-time scheduling already in force must go first, or the phase called plain would be
  // measured with it.
  if (was_realtime) platform::realtime_drop();
  const platform::PortTiming plain = platform::measure_port_timing(idle_access, kPhaseNs, kLoadGapLimitNs);
  power_off();
  print_figures(out, "without real-time scheduling", plain);
  std::string note;
  const bool realtime = platform::request_realtime(note) || platform::realtime_active();
  // Filled in and read just when realtime is true; each later use is behind that test.
  platform::PortTiming fast;
  if (realtime) {
    fast = platform::measure_port_timing(idle_access, kPhaseNs, kLoadGapLimitNs);
    power_off();
    print_figures(out, "with real-time scheduling", fast);
  } else {
    // Prints the note up to its first colon; without a colon find gives npos and substr keeps the
    // whole note.
    std::fprintf(out, "timing with real-time scheduling: not available here (%s)\n",
                note.substr(0, note.find(':')).c_str());
  }
  print_verdict(out, "Without real-time scheduling", plain);
  if (realtime) {
    print_verdict(out, "With real-time scheduling", fast);
    // Scheduling that this check obtained itself is given back; if it was active on entry, it
    // stays on for the caller.
    if (!was_realtime) platform::realtime_drop();
  }
  // The advice appears when either phase had a gap over the limit, even if real-time scheduling
  // removed them all.
  if (plain.gaps_over != 0 || (realtime && fast.gaps_over != 0)) {
    std::fprintf(out, "What to do: %s--port=io (direct port access, fewer system calls between the "
                "bytes) and a machine with less else to do make cuts rarer.\n",
                realtime ? "" : "allow Tarn real-time scheduling (README, Real boards: the "
                                "real-time limits for the lp group); ");
  }
  return 0;
}
