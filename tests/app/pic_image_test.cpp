// The PIC image as the program starts and after Action/ClearBuffer: the selected
// part's erased state, so that programming an image nothing has filled leaves the
// part blank and unprotected.
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "buffer/buffer.h"
#include "core/state.h"
#include "pic_session.h"
#include "sim/pic.h"

namespace {

constexpr int kAction = 4, kProgram = 2, kCompare = 4, kClearBuffer = 8;

TEST(PicImage, ProgrammingAFreshImageLeavesThePartBlankAndUnprotected) {
  const struct {
    Part part;
    uint16_t erased;
    uint16_t config_address;
  } cases[] = {{Part::F84, 0x3FFF, 0x2007}, {Part::C621, 0x3FFF, 0x2007},
               {Part::C508, 0x0FFF, 0x0FFF}};
  for (const auto& c : cases) {
    Session s;
    select_part(s, c.part);
    auto* chip = dynamic_cast<sim::PicChip*>(s.rig.chip());
    ASSERT_NE(chip, nullptr);
    const std::vector<uint8_t> blank = chip->contents();
    // No key wait: no error to report.
    ASSERT_TRUE(Session::until_key_wait([] { dispatch(kAction, kProgram); })) << s.screen();
    ASSERT_TRUE(Session::until_key_wait([] { dispatch(kAction, kCompare); })) << s.screen();
    EXPECT_EQ(chip->contents(), blank) << ps.device_name;
    EXPECT_EQ(chip->word(c.config_address), c.erased) << ps.device_name;
    EXPECT_FALSE(chip->code_protected()) << ps.device_name;
    EXPECT_EQ(chip->violations(), 0) << ps.device_name;
  }
}

// The image follows the selected part while nothing has filled it, and ClearBuffer
// brings it back to the erased state.
TEST(PicImage, ErasedForTheSelectedPartUntilFilled) {
  Session s;
  select_part(s, Part::F84);
  EXPECT_EQ(pic_image[0], 0x3FFF);
  EXPECT_EQ(pic_image[0x2100], 0x00FF);
  EXPECT_EQ(ps.pic_config, 0x3FFF);

  s.key(keys::Enter);
  device_submenu(Submenu::C12);  // 12C508: 12-bit words
  EXPECT_EQ(pic_image[0], 0x0FFF);
  EXPECT_EQ(pic_image[0x2007], 0x0FFF);
  EXPECT_EQ(ps.pic_config, 0x0FFF);

  char program[] = ":02000000550C9D\n:00000001FF\n";  // movlw 0x55 at word 0
  FILE* f = fmemopen(program, std::strlen(program), "r");
  ASSERT_EQ(hex_load_from(f, "prog.hex"), 1);
  std::fclose(f);
  select_16f84();  // a filled image is kept
  EXPECT_EQ(pic_image[0], 0x0C55);
  EXPECT_EQ(pic_image[1], 0x0FFF);

  dispatch(kAction, kClearBuffer);
  EXPECT_EQ(pic_image[0], 0x3FFF);
  EXPECT_EQ(pic_image[0x2007], 0x3FFF);
  EXPECT_EQ(ps.pic_config, 0x3FFF);
  EXPECT_EQ(ps.buffer_state_text, "empty");
  EXPECT_TRUE(shown(s, "CodeProtect: NO"));
}

}  // namespace
