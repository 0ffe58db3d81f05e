// The bit step that the I2C and Microwire links share.
#pragma once
#include <cstdint>

// One clock pulse that samples the serial line while the clock (line_d1) is high:
// a pause, clock up, a pause, the sample, a pause, clock down. The I2C and Microwire
// bit reads are built on it.
uint16_t clock_sample(uint16_t pause);
