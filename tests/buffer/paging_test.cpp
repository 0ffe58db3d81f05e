// The chip image: sizes that page and sizes that do not, what a page change costs,
// addresses the image does not hold, and every memory-error path.
#include <cstring>

#include "buffer_fixture.h"
#include "screen/windows.h"
#include "ui/window.h"

namespace {

using platform::xms_stand_in;

class PagingTest : public BufferTest {};

// A byte pattern that differs from page to page and within a page.
uint8_t pattern(uint32_t a) { return static_cast<uint8_t>(a * 7 + (a >> 14) * 13 + 1); }

TEST_F(PagingTest, SizesUpTo16KStayInTheWindow) {
  for (uint32_t size : {256u, 8192u, 16383u, 16384u}) {
    SCOPED_TRACE(size);
    resize(size);
    EXPECT_FALSE(buffer_paging());
    EXPECT_EQ(xms_stand_in().blocks_in_use, 0u);
    EXPECT_EQ(ps.device_size, size);
  }
}

TEST_F(PagingTest, LargerSizesAllocateWholePages) {
  struct Case {
    uint32_t size;
    uint16_t kilobytes;
  };
  // Sizes round up to 16 KB pages: 16385 bytes need two pages, so 32 KB, and 131071 need eight, so
  // 128 KB. The device size itself is not rounded.
  for (Case c : {Case{16385, 32}, Case{32768, 32}, Case{131071, 128}, Case{524288, 512}}) {
    SCOPED_TRACE(c.size);
    resize(c.size);
    EXPECT_TRUE(buffer_paging());
    EXPECT_EQ(xms_stand_in().last_allocated_kb, c.kilobytes);
    EXPECT_EQ(xms_stand_in().blocks_in_use, 1u);  // the previous block was given back
    EXPECT_EQ(ps.device_size, c.size);
  }
}

TEST_F(PagingTest, EveryPageKeepsItsBytes) {
  resize(131071);
  for (uint32_t a = 0; a < 131071; ++a) buffer_put_byte(a, pattern(a));
  // Going down, the loop ends when a wraps from 0 to 0xFFFFFFFF and a + 1 becomes 0; a test for a
  // >= 0 would hold forever on an unsigned value.
  for (uint32_t a = 131070; a + 1 > 0; --a) ASSERT_EQ(buffer_get_byte(a), pattern(a)) << a;
  // The step is a little over a quarter page, so the page changes about every fourth read and the
  // offset within it shifts by 3.
  for (uint32_t a = 0; a < 131071; a += 4099) ASSERT_EQ(buffer_get_byte(a), pattern(a)) << a;
}

TEST_F(PagingTest, ResizeToTheSameSizeChangesNothing) {
  resize(32768);
  buffer_put_byte(5, 0x11);
  buffer_put_byte(20000, 0x22);  // page 1 now in the window, changed
  // A copy of the counters, taken while page 1 is changed and not yet written back. A resize that
  // set up the block again would have to move that page or lose it.
  auto before = xms_stand_in();
  resize(32768);
  EXPECT_EQ(xms_stand_in().moves_to_block, before.moves_to_block);
  EXPECT_EQ(xms_stand_in().moves_from_block, before.moves_from_block);
  EXPECT_EQ(xms_stand_in().blocks_in_use, 1u);
  EXPECT_EQ(buffer_get_byte(20000), 0x22);
  EXPECT_EQ(buffer_get_byte(5), 0x11);
}

TEST_F(PagingTest, ReadingNeverMarksAPageChanged) {
  resize(32768);
  buffer_clear();             // ends with page 0 in the window, changed
  buffer_get_byte(16384);     // writes page 0 back
  uint32_t written = xms_stand_in().moves_to_block;
  buffer_get_byte(0);         // page 1 was only read: no write-back
  // Page 0 was also just read since it came back, so leaving it must not cost a write either.
  buffer_get_byte(16385);
  EXPECT_EQ(xms_stand_in().moves_to_block, written);
}

TEST_F(PagingTest, ClearFillsTheWholeWindowAndEveryPage) {
  resize(256);
  // The device has 256 bytes but the whole window is filled, so a clear that stopped at the device
  // size would leave 0x55 behind.
  std::memset(data_window, 0x55, kWindowSize);
  buffer_clear();
  for (uint32_t i = 0; i < kWindowSize; ++i) ASSERT_EQ(data_window[i], 0) << i;

  resize(131071);  // a fresh block holds leftovers
  uint32_t reads = xms_stand_in().moves_from_block;
  buffer_clear();
  EXPECT_EQ(xms_stand_in().moves_from_block - reads, 8u);  // each page brought in once
  EXPECT_EQ(image(131071), std::string(131071, '\0'));
}

TEST_F(PagingTest, AfterReleaseMapReturnsTheAddress) {
  resize(32768);
  buffer_release();
  EXPECT_FALSE(buffer_paging());
  EXPECT_EQ(xms_stand_in().blocks_in_use, 0u);
  // Without paging the address is already the window offset, with either value of the second
  // argument.
  EXPECT_EQ(buffer_map(1234, 0), 1234u);
  EXPECT_EQ(buffer_map(16383, 1), 16383u);
}

TEST_F(PagingTest, AddressesTheImageDoesNotHoldStayOutOfIt) {
  for (uint32_t size : {8192u, 131071u}) {
    SCOPED_TRACE(size);
    resize(size);
    buffer_clear();
    buffer_put_byte(0, 0x5A);
    // The first address past the end still falls inside memory the buffer owns, the window for
    // 8192 and the last page for 131071, so the device size must be the limit and not the page.
    for (uint32_t a : {size, size + 1, size + kWindowSize, 0x00FFFFFFu, 0xFFFFFFFFu}) {
      buffer_put_byte(a, 0xEE);
      EXPECT_EQ(buffer_get_byte(a), 0) << a;
    }
    EXPECT_EQ(buffer_get_byte(0), 0x5A);
    EXPECT_EQ(image(size).find('\xEE'), std::string::npos);
    // Direct users of the window always get an offset inside it.
    EXPECT_LT(buffer_map(0xFFFFFFFFu, 0), kWindowSize);
  }
}

struct MemoryErrorCase {
  const char* what;
  void (*arrange)();
  uint32_t previous_size;
  const char* message;
};

TEST_F(PagingTest, RefusedResizeShowsWhyAndKeepsTheDevice) {
  // The new size needs 128 KB. In the last row even the 90 KB free plus the 32 KB of the block
  // already held make 122 KB, so giving that block back first would not help.
  const MemoryErrorCase cases[] = {
      {"no driver", [] { xms_stand_in().present = false; }, 8192,
       "XMS memory is not available. Cannot use EPROMs this large."},
      {"too little room", [] { xms_stand_in().free_kb = 64; }, 8192,
       "Could not allocate 131072 bytes of XMS memory"},
      {"too little room, paged before", [] { xms_stand_in().free_kb = 90; }, 32768,
       "Could not allocate 131072 bytes of XMS memory"},
  };
  for (const MemoryErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    state_reset();
    buffer_reset();
    // Messages of the case before would upset the count of exactly one below.
    waits.clear();
    resize(c.previous_size);
    // Must come after the first resize, because a previous size of 32768 needs the driver and the
    // memory itself.
    c.arrange();
    EXPECT_EQ(buffer_resize(131072), 0);
    EXPECT_EQ(ps.device_size, c.previous_size);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_NE(waits[0].find("Memory Error"), std::string::npos);
    EXPECT_NE(waits[0].find(std::string("│ ") + c.message), std::string::npos) << waits[0];
    // Still usable at the previous size.
    EXPECT_EQ(buffer_paging(), c.previous_size > kWindowSize);
    buffer_put_byte(c.previous_size - 1, 0x42);
    EXPECT_EQ(buffer_get_byte(c.previous_size - 1), 0x42);
  }
}

TEST_F(PagingTest, FailedWriteBackEndsPagingWithAMessage) {
  resize(32768);
  buffer_put_byte(3, 0x33);  // page 0 changed
  xms_stand_in().fail_moves_to_block = true;
  // Page 1 can enter the window only after changed page 0 is written back, and that write fails
  // here.
  buffer_put_byte(16384, 0x44);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find("FATAL: Error writing XMS block 0!"), std::string::npos);
  EXPECT_FALSE(buffer_paging());
  EXPECT_EQ(xms_stand_in().blocks_in_use, 0u);
  // What the buffer can no longer hold reads as 0 and takes no writes.
  buffer_put_byte(20000, 0x55);
  EXPECT_EQ(buffer_get_byte(20000), 0);
  // Page 0 never left the window, so its bytes outlive the lost block, while address 20000 lies
  // beyond the window.
  EXPECT_EQ(buffer_get_byte(3), 0x33);
}

TEST_F(PagingTest, FailedPageReadEndsPagingSilently) {
  resize(32768);
  // Page 0 is read but not changed, so the access below fails on bringing page 1 in and not on a
  // write-back.
  buffer_get_byte(0);
  xms_stand_in().fail_moves_from_block = true;
  buffer_get_byte(16384);
  EXPECT_TRUE(waits.empty());
  EXPECT_FALSE(buffer_paging());
  EXPECT_EQ(xms_stand_in().blocks_in_use, 0u);
}

TEST_F(PagingTest, MemoryErrorTakesThePlaceOfTheProgressWindow) {
  // Taken before the progress window opens, so the last comparison shows that both it and the
  // error message are gone from the screen.
  std::string before = platform::screen_text();
  win_open(progress_window, 14, 10, 55, 3, "reading chip", make_attr(15, 9), make_attr(0, 7),
           make_attr(3, 1), 1);
  xms_stand_in().present = false;
  EXPECT_EQ(buffer_resize(65536), 0);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].find("reading chip"), std::string::npos);
  EXPECT_EQ(progress_window.is_open, 0);
  EXPECT_EQ(platform::screen_text(), before);
}

TEST_F(PagingTest, GoingBackToASmallDeviceGivesTheBlockBack) {
  resize(524288);
  resize(8192);
  EXPECT_FALSE(buffer_paging());
  EXPECT_EQ(xms_stand_in().blocks_in_use, 0u);
  EXPECT_EQ(xms_stand_in().free_kb, platform::XmsStandIn{}.free_kb);
}

}  // namespace
