// Progress of the batch mode on standard error. On a terminal each phase is one line
// redrawn in place (carriage return, no escape codes): a bar, the percentage, the
// units done of the total and the time left, made to fit the terminal's width as it is
// at each redraw (shorter parts first, never a wrapped line). Elsewhere (a log, a pipe)
// each phase is one line when it begins. Quiet: nothing but the errors. Verbose: each
// phase ends with a line of its size and how long it took on the board's clock and on
// the wall clock.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class ProgressPrinter {
 public:
  enum class Style : uint8_t { Bar, Lines, Quiet };
  using Clock = std::function<uint64_t()>;  // nanoseconds, for the time left
  using Width = std::function<int()>;       // columns of the terminal, 0 when unknown

  // By default the width is the terminal's that `out` writes to.
  ProgressPrinter(std::FILE* out, Style style, Clock clock = {}, Width width = {});

  // From now on every phase ends with its time line; `board` is the board's clock.
  void set_verbose(Clock board);

  // A phase begins (the one before ends): its title and how many units it covers.
  void phase(const std::string& title, uint32_t total, const char* unit);
  // Units done in the phase so far.
  void advance(uint32_t done);
  // The phase ended (nothing when none is open).
  void end_phase();
  // A line of its own: a note (not when quiet) or an error (always; it ends the phase
  // where it stands).
  void note(const std::string& text);
  // A note for verbose runs only.
  void detail(const std::string& text);
  bool verbose() const { return static_cast<bool>(board_clock_); }
  void error(const std::string& text);

  Style style() const { return style_; }

 private:
  void draw();
  std::string unit_text() const;  // "bytes", or "byte" for a total of 1
  void finish_line();
  void time_line(const char* how);
  std::string bar_line(size_t most) const;  // the bar's text, at most `most` columns

  std::FILE* out_;
  Style style_;
  Clock clock_;
  Width width_;
  Clock board_clock_;  // set when verbose
  bool open_ = false;
  bool drawn_ = false;  // a bar line is on the screen, not ended
  std::string title_;
  const char* unit_ = "bytes";
  uint32_t total_ = 0, done_ = 0;
  uint64_t started_ = 0, board_started_ = 0;
  int last_percent_ = -1;
  size_t last_width_ = 0;
};

// The style for standard error: Bar on a terminal, else Lines; Quiet when asked.
ProgressPrinter::Style progress_style_for(int fd, bool quiet);
