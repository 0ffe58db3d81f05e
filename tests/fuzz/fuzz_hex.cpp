// Intel HEX load of arbitrary text, into DataBuffer or PicImage.
#include "buffer/files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint16_t unused;
  FILE* file = fuzz::prepare(data, size, unused);
  if (!file) return 0;
  ps.work_addr = 0;
  hex_load_from(file, "fuzz.hex");
  std::fclose(file);
  fuzz::check_extent();
  return 0;
}
