// The batch mode's progress on standard error: a bar redrawn in place on a terminal,
// one line a phase elsewhere, nothing but errors when quiet; never an escape code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/batch/progress.h"
#include "support/capture.h"

namespace {

// A phase of 1000 bytes done in ten steps, one second of the clock each.
std::string run(ProgressPrinter::Style style) {
  Capture out;
  uint64_t now = 0;
  ProgressPrinter p(out.file, style, [&] { return now; });
  p.phase("reading chip", 1000, "bytes");
  for (uint32_t done = 100; done <= 1000; done += 100) {
    now += 1000000000ull;
    p.advance(done);
  }
  p.note("ID read: manufacturer 0x89, device 0xB4");
  p.phase("verifying chip", 64, "words");
  p.error("verify failed at 0x0010: chip 0x3FFF, file 0x1234");
  p.end_phase();
  return out.text();
}

TEST(BatchProgress, LinesOnePerPhaseWithoutEscapes) {
  const std::string text = run(ProgressPrinter::Style::Lines);
  EXPECT_EQ(text,
            "tarn: reading chip: 1000 bytes\n"
            "tarn: ID read: manufacturer 0x89, device 0xB4\n"
            "tarn: verifying chip: 64 words\n"
            "tarn: verify failed at 0x0010: chip 0x3FFF, file 0x1234\n");
}

TEST(BatchProgress, QuietShowsOnlyErrors) {
  EXPECT_EQ(run(ProgressPrinter::Style::Quiet),
            "tarn: verify failed at 0x0010: chip 0x3FFF, file 0x1234\n");
}

TEST(BatchProgress, BarRedrawsInPlaceWithPercentageBytesAndTimeLeft) {
  const std::string text = run(ProgressPrinter::Style::Bar);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  // Half way: 5 s for 500 bytes, 5 s to go.
  EXPECT_NE(text.find("\rreading chip [############............]  50% 500/1000 bytes, 0:05 left"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("100% 1000/1000 bytes, 0:00 left\ntarn: ID read"), std::string::npos) << text;
  // The phase a failure ends stays on its line; the error comes on the next.
  EXPECT_NE(text.find("\rverifying chip [........................]   0% 0/64 words, --:-- left\n"
                      "tarn: verify failed"),
            std::string::npos)
      << text;
  const std::string last = "tarn: verify failed at 0x0010: chip 0x3FFF, file 0x1234\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << "the bar came back after the error";
  // Each redraw starts at the line's beginning; nothing ends a line mid-phase.
  const size_t first_phase_end = text.find('\n');
  EXPECT_EQ(text.substr(0, first_phase_end).find('\n'), std::string::npos);
  EXPECT_GE(std::count(text.begin(), text.begin() + first_phase_end, '\r'), 11);
}

// The lines a bar is drawn as: the text between carriage returns and line ends.
std::vector<std::string> drawn_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// At any width the bar leaves the last column free (a full line wraps), and it keeps
// as much as fits: the title and the figure always, the bar down to a few cells.
TEST(BatchProgress, BarFitsTheTerminalWidthAndFollowsItsChanges) {
  const struct {
    int width;
    const char* shows;  // what the half-way line holds at this width
  } cases[] = {
      {0, "reading PIC program memory [#########..........]  50% 500/1000 words, 0:05 left"},
      {80, "reading PIC program memory [#########..........]  50% 500/1000 words, 0:05 left"},
      {200, "reading PIC program memory [############............]  50% 500/1000 words, 0:05 left"},
      {60, "reading PIC program memory [#######.......]  50%, 0:05 left"},
      {40, "reading PIC program memo  50% 0:05 left"},
      {20, "read  50% 0:05 left"},
      {8, " 50% 0:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Capture out;
    uint64_t now = 0;
    ProgressPrinter p(out.file, ProgressPrinter::Style::Bar, [&] { return now; }, [&] { return c.width; });
    p.phase("reading PIC program memory", 1000, "words");
    for (uint32_t done = 100; done <= 1000; done += 100) {
      now += 1000000000ull;
      p.advance(done);
    }
    p.end_phase();
    const std::string text = out.text();
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
    const size_t most = c.width > 1 ? static_cast<size_t>(c.width - 1) : 79;
    for (const std::string& line : drawn_lines(text)) EXPECT_LE(line.size(), most) << line;
  }
  // The width is taken again at every redraw: a narrower terminal gets a shorter line,
  // and the blanks over the longer one stop at the new width.
  Capture out;
  uint64_t now = 0;
  int width = 100;
  ProgressPrinter p(out.file, ProgressPrinter::Style::Bar, [&] { return now; }, [&] { return width; });
  p.phase("reading chip", 1000, "bytes");
  p.advance(300);
  width = 30;
  p.advance(600);
  p.end_phase();
  const std::vector<std::string> lines = drawn_lines(out.text());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_GT(lines[1].size(), 29u) << lines[1];
  for (size_t i = 2; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 29u) << lines[i];
}

// Verbose: every phase ends with one line of its size and both clocks' times, a
// stopped phase too; the details come only then, and never when quiet.
TEST(BatchProgress, VerboseEndsEachPhaseWithItsTimes) {
  for (const auto style : {ProgressPrinter::Style::Lines, ProgressPrinter::Style::Bar}) {
    Capture out;
    uint64_t wall = 0, board = 0;
    ProgressPrinter p(out.file, style, [&] { return wall; }, [] { return 0; });
    p.detail("not yet verbose");
    p.set_verbose([&] { return board; });
    p.phase("reading chip", 8192, "bytes");
    p.advance(4096);
    wall += 12000000;
    board += 1500000000;
    p.end_phase();
    p.detail("board: the loop-back test passed on lpt1");
    p.phase("verifying chip", 8192, "bytes");
    p.advance(16);
    board += 250000;
    p.error("verify failed at 0x0010: chip 0x00, file 0xFF");
    const std::string text = out.text();
    EXPECT_NE(text.find("tarn: reading chip: done, 8192 of 8192 bytes, 1.500 s on the board, "
                        "0.012 s wall time\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("tarn: verify failed at 0x0010: chip 0x00, file 0xFF\n"
                        "tarn: verifying chip: stopped, 16 of 8192 bytes, 0.000 s on the board, "
                        "0.000 s wall time\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("tarn: board: the loop-back test passed on lpt1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("not yet verbose"), std::string::npos) << text;
    // One line a phase: the phase's own line at its start goes.
    EXPECT_EQ(text.find("tarn: reading chip: 8192 bytes\n"), std::string::npos) << text;
  }
  Capture quiet;
  ProgressPrinter p(quiet.file, ProgressPrinter::Style::Quiet, [] { return uint64_t{0}; });
  p.set_verbose([] { return uint64_t{0}; });
  p.phase("reading chip", 10, "bytes");
  p.end_phase();
  p.detail("board: the loop-back test passed on lpt1");
  EXPECT_EQ(quiet.text(), "");
}

}  // namespace
