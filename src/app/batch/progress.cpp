/*
 * Shows how far a long chip operation has come, one phase at a time. phase() closes the phase
 * before it, resets the counters and prints the start; advance() then moves the count, and
 * end_phase() fills the bar and ends its line. A drawn bar leaves the cursor on an unfinished
 * line, which drawn_ remembers, so text of its own has to go through finish_line() first.
 */
#include "app/batch/progress.h"

#include <unistd.h>

#include <chrono>

namespace {

constexpr int kBarCells = 24;

// The steady clock does not jump when the system time is set, so an elapsed time cannot come out
// negative.
uint64_t steady_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Rounds up to whole seconds, so a remainder of 1 ns still shows as 0:01. 61.2 s become 62 s and
// print as 1:02; from 3600 s on the hours are added, as in 1:00:00.
std::string duration_text(uint64_t ns) {
  const uint64_t s = (ns + 999999999ull) / 1000000000ull;
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60));
  return text;
}

}  // namespace

ProgressPrinter::Style progress_style_for(int fd, bool quiet) {
  if (quiet) return ProgressPrinter::Style::Quiet;
  return isatty(fd) ? ProgressPrinter::Style::Bar : ProgressPrinter::Style::Lines;
}

// An empty clock is replaced by steady_ns, so clock_ can be called without a test. The stream
// stays the caller's: nothing here closes it.
ProgressPrinter::ProgressPrinter(std::FILE* out, Style style, Clock clock)
    : out_(out), style_(style), clock_(clock ? std::move(clock) : Clock(steady_ns)) {}

void ProgressPrinter::phase(const std::string& title, uint32_t total, const char* unit) {
  // Must come before the fields change, because it draws the old bar once more with the old title
  // and total.
  end_phase();
  open_ = true;
  title_ = title;
  unit_ = unit;
  total_ = total;
  done_ = 0;
  started_ = clock_();
  // No percentage equals -1, so the first draw of a phase is not skipped as unchanged.
  last_percent_ = -1;
  last_width_ = 0;
  switch (style_) {
    case Style::Quiet:
      break;
    case Style::Lines:
      std::fprintf(out_, "tarn: %s: %u %s\n", title.c_str(), total, unit_text().c_str());
      std::fflush(out_);
      break;
    case Style::Bar:
      draw();
      break;
  }
}

std::string ProgressPrinter::unit_text() const {
  std::string unit = unit_;
  if (total_ == 1 && !unit.empty() && unit.back() == 's') unit.pop_back();
  return unit;
}

void ProgressPrinter::advance(uint32_t done) {
  if (!open_) return;
  // The clamp keeps total_ - done_ in draw() from wrapping below zero and the bar from growing
  // past its cells.
  done_ = done < total_ ? done : total_;
  if (style_ == Style::Bar) draw();
}

void ProgressPrinter::end_phase() {
  if (!open_) return;
  if (style_ == Style::Bar) {
    done_ = total_;
    draw();
    finish_line();
  }
  open_ = false;
}

// The phase stays open after a note, and the next redraw starts the bar afresh on the line below.
void ProgressPrinter::note(const std::string& text) {
  if (style_ == Style::Quiet) return;
  finish_line();
  std::fprintf(out_, "tarn: %s\n", text.c_str());
  std::fflush(out_);
}

void ProgressPrinter::error(const std::string& text) {
  // The phase ends where it was: its bar is not drawn again as done.
  finish_line();
  open_ = false;
  std::fprintf(out_, "tarn: %s\n", text.c_str());
  std::fflush(out_);
}

void ProgressPrinter::finish_line() {
  if (!drawn_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  drawn_ = false;
}

void ProgressPrinter::draw() {
  // The product is taken in 64 bits, since done_ * 100 would overflow 32 bits from 42949673 units
  // on. An empty phase counts as complete, which also avoids dividing by zero.
  const int percent = total_ == 0 ? 100 : static_cast<int>(uint64_t{done_} * 100 / total_);
  // A redraw only when the figure moved: a mark comes every 2 % or so, and each redraw
  // is a write to the terminal.
  if (percent == last_percent_ && done_ != total_) return;
  last_percent_ = percent;
  const int filled = percent * kBarCells / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarCells - filled), '.');
  std::string left = "--:--";
  // The time left is the average time of a unit so far times the units to go. With 256 of 1024
  // done after 2 s, a unit takes 7812500 ns and the other 768 give 0:06. Before the first unit
  // there is no average and the dashes stay.
  const uint64_t elapsed = clock_() - started_;
  if (done_ == total_)
    left = duration_text(0);
  else if (done_ > 0)
    left = duration_text(elapsed / done_ * (total_ - done_));
  char line[200];
  std::snprintf(line, sizeof line, "%s [%s] %3d%% %u/%u %s, %s left", title_.c_str(), bar.c_str(),
                percent, done_, total_, unit_text().c_str(), left.c_str());
  std::string text = line;
  // Blanks over what a longer line before left behind.
  const size_t width = text.size();
  if (width < last_width_) text.append(last_width_ - width, ' ');
  last_width_ = width;
  std::fprintf(out_, "\r%s", text.c_str());
  std::fflush(out_);
  drawn_ = true;
}
