// DataBuffer: the chip image behind one fixed 16 KB window. Devices of up to 16 KB live
// in the window itself; for larger ones the whole image is one extended-memory block
// and the window caches one page of it, written back only when it was changed.
//
// Addresses the image does not hold never reach outside the window or the block:
// - buffer_get_byte and buffer_put_byte serve only addresses below device_size (and,
//   once paging has been ended by a driver failure, only those below 16 KB). Other
//   writes are dropped and other reads give 0x00.
// - buffer_map always returns an offset inside the window. Without paging that is the
//   address itself for the window's own addresses; beyond the window, and beyond the
//   block while paging, the address wraps around inside the buffer.
#include "buffer/buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "buffer/file_common.h"
#include "core/front.h"
#include "core/state.h"
#include "platform/xms.h"

uint8_t data_window[kWindowSize];

namespace {

struct PagingState {
  uint8_t page_changed = 0;
  int16_t current_page = -1;
  uint16_t xms_handle = 0;
  uint8_t* paging_window = nullptr;  // the window while paging is active
  const platform::XmsDriver* xms_entry = nullptr;
  uint32_t page_size = 0;
  platform::XmsMove xms_move = {};
  uint32_t page_count = 0;  // pages in the block
};

PagingState paging;

constexpr const char* kNoXms = "XMS memory is not available. Cannot use EPROMs this large.";

uint32_t window_far_address() { return platform::xms_conventional(data_window, kWindowSize); }

// One page-sized move through the driver; true when it reports success.
bool move_page(uint16_t source_handle, uint32_t source_offset, uint16_t dest_handle,
               uint32_t dest_offset) {
  paging.xms_move = {paging.page_size, source_handle, source_offset, dest_handle, dest_offset};
  return paging.xms_entry->move(paging.xms_move) == 1;
}

void swap_to_page(uint16_t page) {
  if (paging.page_changed &&
      !move_page(0, window_far_address(), paging.xms_handle,
                 static_cast<uint32_t>(paging.current_page) * paging.page_size)) {
    char text[64];
    std::snprintf(text, sizeof text, "FATAL: Error writing XMS block %d!", paging.current_page);
    memory_error_box(text);
    buffer_release();
    return;
  }
  if (!move_page(paging.xms_handle, page * paging.page_size, 0, window_far_address())) {
    buffer_release();
    return;
  }
  paging.page_changed = 0;
  paging.current_page = static_cast<int16_t>(page);
}

// Asks the driver for a block of whole pages for total bytes.
bool setup_paging(uint32_t total) {
  if (platform::xms_installed_check() != 0x80) {
    memory_error_box(kNoXms);
    return false;
  }
  paging.xms_entry = platform::xms_entry_point();
  buffer_release();
  paging.paging_window = data_window;
  paging.page_size = kWindowSize;
  uint32_t pages = pages_for(total);
  uint16_t handle = 0;
  if (pages * 16 <= 0xFFFF && paging.xms_entry->allocate(static_cast<uint16_t>(pages * 16), handle)) {
    paging.xms_handle = handle;
    paging.page_count = pages;
    return true;
  }
  char text[64];
  std::snprintf(text, sizeof text, "Could not allocate %lu bytes of XMS memory",
                static_cast<unsigned long>(pages) * kWindowSize);
  memory_error_box(text);
  paging.paging_window = nullptr;
  return false;
}

// The image holds this address: below the device size and reachable through the window.
bool holds(uint32_t address) {
  return address < ps.device_size && (paging.paging_window || address < kWindowSize);
}

}  // namespace

bool buffer_paging() { return paging.paging_window != nullptr; }

void memory_error_box(const char* message) { front().memory_error(message); }

uint32_t buffer_map(uint32_t address, uint16_t write) {
  if (!paging.paging_window) return address % kWindowSize;
  uint16_t page = static_cast<uint16_t>(address / kWindowSize % paging.page_count);
  if (page != paging.current_page) swap_to_page(page);
  if (write) paging.page_changed = 1;
  return address % kWindowSize;
}

uint8_t buffer_get_byte(uint32_t address) {
  if (!holds(address)) return 0;
  return data_window[buffer_map(address, 0)];
}

void buffer_put_byte(uint32_t address, uint8_t byte) {
  if (!holds(address)) return;
  data_window[buffer_map(address, 1)] = byte;
}

uint8_t* buffer_page(uint32_t page_start, uint16_t write) {
  if (page_start % kWindowSize != 0) return nullptr;
  if (page_start != 0 && !(paging.paging_window && page_start < ps.device_size)) return nullptr;
  uint32_t offset = buffer_map(page_start, write);
  if (page_start != 0 && !paging.paging_window) return nullptr;  // the page read failed
  return data_window + offset;
}

uint16_t buffer_resize(uint32_t new_size) {
  if (new_size == ps.device_size) return 1;
  buffer_release();
  if (new_size > kWindowSize && !setup_paging(new_size)) {
    // The previous device stays selected; its block is a fresh one.
    if (ps.device_size > kWindowSize) setup_paging(ps.device_size);
    return 0;
  }
  ps.device_size = new_size;
  return 1;
}

void buffer_clear() {
  // Pages from the last one down to page 0; each page is brought in once.
  for (int32_t r = static_cast<int32_t>(ps.device_size); r > 0; r -= kWindowSize) {
    buffer_map(static_cast<uint32_t>((r - 1) / kWindowSize) * kWindowSize, 1);
    std::memset(data_window, 0, kWindowSize);
  }
}

void buffer_release() {
  paging.page_changed = 0;
  paging.current_page = -1;
  if (paging.paging_window) {
    paging.xms_entry->free(paging.xms_handle);
    paging.paging_window = nullptr;
    paging.page_count = 0;
  }
}

void buffer_reset() {
  buffer_release();
  paging = PagingState{};
  platform::xms_reset();
  std::memset(data_window, 0, sizeof data_window);
  pic_image_reset();
  files_reset();
}
