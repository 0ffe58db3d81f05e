// Progress of the batch mode on standard error. On a terminal each phase is one line
// redrawn in place (carriage return, no escape codes): a bar, the percentage, the
// units done of the total and the time left. Elsewhere (a log, a pipe) each phase is
// one line when it begins. Quiet: nothing but the errors.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class ProgressPrinter {
 public:
  enum class Style : uint8_t { Bar, Lines, Quiet };
  using Clock = std::function<uint64_t()>;  // nanoseconds, for the time left

  ProgressPrinter(std::FILE* out, Style style, Clock clock = {});

  // A phase begins (the one before ends): its title and how many units it covers.
  void phase(const std::string& title, uint32_t total, const char* unit);
  // Units done in the phase so far.
  void advance(uint32_t done);
  // The phase ended (nothing when none is open).
  void end_phase();
  // A line of its own: a note (not when quiet) or an error (always; it ends the phase
  // where it stands).
  void note(const std::string& text);
  void error(const std::string& text);

  Style style() const { return style_; }

 private:
  void draw();
  std::string unit_text() const;  // "bytes", or "byte" for a total of 1
  void finish_line();

  std::FILE* out_;
  Style style_;
  Clock clock_;
  bool open_ = false;
  bool drawn_ = false;  // a bar line is on the screen, not ended
  std::string title_;
  const char* unit_ = "bytes";
  uint32_t total_ = 0, done_ = 0;
  uint64_t started_ = 0;
  int last_percent_ = -1;
  size_t last_width_ = 0;
};

// The style for standard error: Bar on a terminal, else Lines; Quiet when asked.
ProgressPrinter::Style progress_style_for(int fd, bool quiet);
