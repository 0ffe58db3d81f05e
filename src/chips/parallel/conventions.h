// Steps that the parallel routines share: the flash read-back pass, the device
// address of a buffer address. The steps both families
// use to talk to the person are in core/routine.h and chips/steps.h.
#pragma once
#include <cstdint>

#include "chips/steps.h"

// The read-back pass that ends the flash programming routines, in "verifying chip":
// buffer addresses below extent, each read with pauses up to `reads` times until it
// equals the buffer byte. The first that never does is reported as
// "<indent>Error at 0x<device address>" with one beep and a key wait. The socket is
// off at the end either way.
struct VerifyPass {
  Look look;  // the phase's look on the screen
  int reads;
  const char* indent;       // blanks before "Error at"
  bool off_before_message;  // power_off before the message, else after the beep
};
void verify_pass(uint32_t extent, const VerifyPass& pass);

// Buffer address to device address: the offset added (32-bit), and for the devices
// whose strobe is a write enable, the 32 KB copy of A14 into A15.
uint32_t device_address(uint32_t i);
uint32_t device_address_we(uint32_t i);
