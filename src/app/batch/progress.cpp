#include "app/batch/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

constexpr int kBarCells = 24;     // the bar where the line has room for it
constexpr int kBarCellsLeast = 8;  // below this the bar goes, and the line has no bar
constexpr int kDefaultWidth = 80;  // when the width is not known

int terminal_width(std::FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 0;
}

std::string seconds_text(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ns) / 1e9);
  return text;
}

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

ProgressPrinter::ProgressPrinter(std::FILE* out, Style style, Clock clock, Width width)
    : out_(out),
      style_(style),
      clock_(clock ? std::move(clock) : Clock(steady_ns)),
      width_(width ? std::move(width) : Width([out] { return terminal_width(out); })) {}

void ProgressPrinter::set_verbose(Clock board) {
  if (style_ != Style::Quiet) board_clock_ = std::move(board);
}

void ProgressPrinter::phase(const std::string& title, uint32_t total, const char* unit) {
  end_phase();
  open_ = true;
  title_ = title;
  unit_ = unit;
  total_ = total;
  done_ = 0;
  started_ = clock_();
  board_started_ = board_clock_ ? board_clock_() : 0;
  last_percent_ = -1;
  last_width_ = 0;
  switch (style_) {
    case Style::Quiet:
      break;
    case Style::Lines:
      if (board_clock_) break;  // the time line at its end says it all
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
  done_ = total_;
  if (style_ == Style::Bar) {
    draw();
    finish_line();
  }
  open_ = false;
  time_line("done");
}

// Verbose: the phase that ended, its size and its times on both clocks.
void ProgressPrinter::time_line(const char* how) {
  if (!board_clock_) return;
  std::fprintf(out_, "tarn: %s: %s, %u of %u %s, %s on the board, %s wall time\n", title_.c_str(),
               how, done_, total_, unit_text().c_str(), seconds_text(board_clock_() - board_started_).c_str(),
               seconds_text(clock_() - started_).c_str());
  std::fflush(out_);
}

// The phase stays open after a note, and the next redraw starts the bar afresh on the line below.
void ProgressPrinter::note(const std::string& text) {
  if (style_ == Style::Quiet) return;
  finish_line();
  std::fprintf(out_, "tarn: %s\n", text.c_str());
  std::fflush(out_);
}

void ProgressPrinter::detail(const std::string& text) {
  if (verbose()) note(text);
}

void ProgressPrinter::error(const std::string& text) {
  // The phase ends where it was: its bar is not drawn again as done.
  finish_line();
  std::fprintf(out_, "tarn: %s\n", text.c_str());
  std::fflush(out_);
  if (open_) time_line("stopped");
  open_ = false;
}

void ProgressPrinter::finish_line() {
  if (!drawn_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  drawn_ = false;
}

// The fullest form that fits in `most` columns: the title, the bar, the percentage,
// the units and the time left; with less room the bar narrows, then the units go, then
// the bar, then the title is cut.
std::string ProgressPrinter::bar_line(size_t most) const {
  const int percent = total_ == 0 ? 100 : static_cast<int>(uint64_t{done_} * 100 / total_);
  std::string left = "--:--";
  const uint64_t elapsed = clock_() - started_;
  if (done_ == total_)
    left = duration_text(0);
  else if (done_ > 0)
    left = duration_text(elapsed / done_ * (total_ - done_));
  char figure[16];
  std::snprintf(figure, sizeof figure, "%3d%%", percent);
  const std::string count = " " + std::to_string(done_) + "/" + std::to_string(total_) + " " + unit_text();
  const std::string tail = ", " + left + " left";
  for (const bool with_count : {true, false}) {
    const std::string after = std::string("] ") + figure + (with_count ? count : "") + tail;
    const size_t fixed = title_.size() + 2 + after.size();
    if (fixed + kBarCellsLeast > most) continue;
    const int cells = static_cast<int>(std::min<size_t>(kBarCells, most - fixed));
    const int filled = percent * cells / 100;
    return title_ + " [" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(cells - filled), '.') + after;
  }
  std::string text = std::string(figure) + " " + left + " left";
  if (text.size() >= most) return text.substr(0, most);
  const size_t room = most - text.size() - 1;
  return (title_.size() <= room ? title_ : title_.substr(0, room)) + " " + text;
}

void ProgressPrinter::draw() {
  const int percent = total_ == 0 ? 100 : static_cast<int>(uint64_t{done_} * 100 / total_);
  // A redraw only when the figure moved: a mark comes every 2 % or so, and each redraw
  // is a write to the terminal.
  if (percent == last_percent_ && done_ != total_) return;
  last_percent_ = percent;
  // The last column stays free: a line that fills it wraps on some terminals.
  const int columns = width_();
  const size_t most = static_cast<size_t>((columns > 1 ? columns : kDefaultWidth) - 1);
  std::string text = bar_line(most);
  // Blanks over what a longer line before left behind.
  const size_t width = text.size();
  if (width < last_width_) text.append(std::min(last_width_, most) - width, ' ');
  last_width_ = width;
  std::fprintf(out_, "\r%s", text.c_str());
  std::fflush(out_);
  drawn_ = true;
}
