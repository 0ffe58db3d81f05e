// The batch mode's progress on standard error: a bar redrawn in place on a terminal,
// one line a phase elsewhere, nothing but errors when quiet; never an escape code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace
