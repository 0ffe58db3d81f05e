// S-record load of arbitrary text, in the S1 and the S3 mode.
#include "buffer/files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fuzz::prepare(data, size, ps.srec_s3);
  if (!file) return 0;
  ps.pic_mode = 0;
  ps.work_addr = 0;
  srec_load_from(file, "fuzz.hex");
  std::fclose(file);
  fuzz::check_extent();
  return 0;
}
