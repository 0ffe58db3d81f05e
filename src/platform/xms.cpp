/*
 * Simulates an extended-memory driver in ordinary process memory. Blocks sit in a map keyed by
 * handle, and move copies between them and the regions registered through xms_conventional, with
 * resolve turning each handle and offset into a range-checked pointer. The counters and failure
 * switches are one shared stand_in. Conventional memory must be registered before a move names it,
 * or the move returns 0.
 */
#include "platform/xms.h"

#include <cstring>
#include <map>
#include <vector>

namespace platform {
namespace {

// A fresh block holds whatever the memory held before: a fixed pattern, so that code
// which uses a block before filling it is caught by tests.
constexpr uint8_t kFreshBlockByte = 0xA5;
constexpr uint16_t kFirstSegment = 0x1000;

struct ConventionalRegion {
  uint8_t* base;
  uint32_t size;
  uint16_t segment;
};

XmsStandIn stand_in;
std::map<uint16_t, std::vector<uint8_t>> blocks;
std::vector<ConventionalRegion> regions;
uint16_t next_handle = 1;

// The bytes a (handle, offset, length) triple names, or null when any of them lies
// outside the block or the conventional region.
uint8_t* resolve(uint16_t handle, uint32_t offset, uint32_t length) {
  if (handle == 0) {
    // Several segment:offset pairs can name one byte: 0x1008:0x0004 and 0x1000:0x0084 both give
    // 0x10084.
    uint32_t linear = (offset >> 16) * 16u + (offset & 0xFFFF);
    for (const ConventionalRegion& r : regions) {
      uint32_t start = r.segment * 16u;
      if (linear >= start && linear - start <= r.size && length <= r.size - (linear - start))
        return r.base + (linear - start);
    }
    return nullptr;
  }
  auto it = blocks.find(handle);
  if (it == blocks.end()) return nullptr;
  uint32_t size = static_cast<uint32_t>(it->second.size());
  // Subtracting after the offset check cannot wrap, whereas offset + length could.
  if (offset > size || length > size - offset) return nullptr;
  return it->second.data() + offset;
}

uint16_t allocate(uint16_t kilobytes, uint16_t& handle) {
  if (kilobytes > stand_in.free_kb) return 0;
  while (next_handle == 0 || blocks.count(next_handle)) ++next_handle;
  // The loop has skipped 0, which means conventional memory, and handles still in use once the
  // 16-bit counter wraps.
  handle = next_handle++;
  blocks[handle].assign(kilobytes * 1024u, kFreshBlockByte);
  stand_in.free_kb -= kilobytes;
  stand_in.last_allocated_kb = kilobytes;
  stand_in.blocks_in_use = static_cast<uint32_t>(blocks.size());
  return 1;
}

uint16_t free_block(uint16_t handle) {
  auto it = blocks.find(handle);
  if (it == blocks.end()) return 0;
  stand_in.free_kb += static_cast<uint32_t>(it->second.size() / 1024);
  blocks.erase(it);
  stand_in.blocks_in_use = static_cast<uint32_t>(blocks.size());
  return 1;
}

uint16_t move(const XmsMove& m) {
  bool into_block = m.dest_handle != 0;
  bool out_of_block = m.source_handle != 0;
  // Counted before the failure switches and range checks, so refused moves count too.
  if (into_block) ++stand_in.moves_to_block;
  if (out_of_block) ++stand_in.moves_from_block;
  if ((into_block && stand_in.fail_moves_to_block) ||
      (out_of_block && stand_in.fail_moves_from_block))
    return 0;
  uint8_t* from = resolve(m.source_handle, m.source_offset, m.length);
  uint8_t* to = resolve(m.dest_handle, m.dest_offset, m.length);
  if (!from || !to) return 0;
  std::memmove(to, from, m.length);
  return 1;
}

const XmsDriver driver = {allocate, free_block, move};

}  // namespace

uint8_t xms_installed_check() { return stand_in.present ? 0x80 : 0x00; }

const XmsDriver* xms_entry_point() { return stand_in.present ? &driver : nullptr; }

uint32_t xms_conventional(void* base, uint32_t size) {
  uint16_t segment = kFirstSegment;
  for (const ConventionalRegion& r : regions) {
    if (r.base == base && r.size == size) return static_cast<uint32_t>(r.segment) << 16;
    // Rounds up to 16-byte paragraphs and leaves one spare, so the end address of one region is
    // not the start of the next: 100 bytes at segment 0x1000 put the next region at 0x1008.
    segment = static_cast<uint16_t>(r.segment + (r.size + 15) / 16 + 1);
  }
  regions.push_back({static_cast<uint8_t*>(base), size, segment});
  return static_cast<uint32_t>(segment) << 16;
}

XmsStandIn& xms_stand_in() { return stand_in; }

void xms_reset() {
  // The regions stay registered, so far addresses already handed out still resolve.
  blocks.clear();
  stand_in = XmsStandIn{};
  next_handle = 1;
}

}  // namespace platform
