// A stand-in for the DOS extended-memory (XMS) driver: detection, the driver's entry
// point, and its functions allocate (09h), free (0Ah) and move (0Bh). Blocks live on
// the heap; "conventional memory" is whatever the program registers with
// xms_conventional, so that a move descriptor carries 32-bit segment:offset addresses
// exactly as the driver expects them.
//
// By default the driver is present with room for every device. Tests can make it
// absent, small, or refuse moves into or out of a block, and can watch what it did.
#pragma once
#include <cstdint>

namespace platform {

#pragma pack(push, 1)
// The extended-memory move structure: little-endian, no padding. A handle of 0 means
// conventional memory; its offset is then a far address (offset in the low word,
// segment in the high word).
struct XmsMove {
  uint32_t length;
  uint16_t source_handle;
  uint32_t source_offset;
  uint16_t dest_handle;
  uint32_t dest_offset;
};
#pragma pack(pop)
static_assert(sizeof(XmsMove) == 16, "the driver reads a 16-byte move structure");

// What the driver's entry point dispatches to. Each function returns AX: 1 success,
// 0 failure.
struct XmsDriver {
  uint16_t (*allocate)(uint16_t kilobytes, uint16_t& handle);  // function 09h, DX = KB
  uint16_t (*free)(uint16_t handle);                           // function 0Ah
  uint16_t (*move)(const XmsMove& move);                       // function 0Bh
};

// Multiplex interrupt 2Fh, AX = 4300h: AL = 80h when a driver is installed.
uint8_t xms_installed_check();
// Multiplex interrupt 2Fh, AX = 4310h: the driver's entry point (null when absent).
const XmsDriver* xms_entry_point();

// Makes a piece of program memory addressable as conventional memory and returns its
// far address. Registering the same base again returns the same address.
uint32_t xms_conventional(void* base, uint32_t size);

// Test controls and observations.
struct XmsStandIn {
  bool present = true;
  uint32_t free_kb = 1024;         // room left for new blocks
  bool fail_moves_to_block = false;    // moves into extended memory fail
  bool fail_moves_from_block = false;  // moves out of extended memory fail
  // Observations
  uint32_t moves_to_block = 0;
  uint32_t moves_from_block = 0;
  uint16_t last_allocated_kb = 0;
  uint32_t blocks_in_use = 0;
};
XmsStandIn& xms_stand_in();
// Frees every block and puts the controls back to their defaults.
void xms_reset();

}  // namespace platform
