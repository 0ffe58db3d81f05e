// What the loader fuzz targets share: a headless screen and keyboard whose every key
// wait is answered by Esc, and the buffer sized by the first input byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "buffer/buffer.h"
#include "core/state.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/virtual_presenter.h"
#include "ui/window.h"

namespace fuzz {

inline void start_once() {
  static platform::VirtualPresenter presenter;
  static bool started = false;
  if (started) return;
  started = true;
  presenter.on_empty = [] { return platform::keys::Esc; };
  platform::set_presenter(&presenter);
  platform::con_reset();
  toolkit_reset();
  state_reset();
  buffer_reset();
}

// The first byte chooses PIC mode (bit 0), the other mode flag (bit 1) and the device
// size; the rest is the file. Returns the file, or null when the input is too short.
inline FILE* prepare(const uint8_t* data, size_t size, uint16_t& flag) {
  start_once();
  if (size < 2) return nullptr;
  static const uint32_t sizes[] = {256, 8192, 16383, 16384, 32768, 131071, 524288};
  ps.pic_mode = data[0] & 1;
  flag = (data[0] >> 1) & 1;
  buffer_resize(sizes[(data[0] >> 2) % (sizeof sizes / sizeof sizes[0])]);
  return fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "r");
}

// A load never claims data beyond what the image holds.
inline void check_extent() {
  uint32_t limit = ps.pic_mode == 1 ? kPicImageWords : ps.device_size;
  if (ps.work_addr > limit) __builtin_trap();
}

}  // namespace fuzz
