#pragma once
#include <cstdint>

// Loop-back test of the board on the selected port: 0 present, 1 absent.
uint16_t hardware_test(uint16_t quiet);
