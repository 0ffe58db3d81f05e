// Several reads of one chip, compared: the cells whose passes disagree, and for every
// cell the value most passes read (the lower value when as many passes read each).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/batch/result.h"

// passes: one vector of cells a pass, all the same length (at least one pass).
// majority: the value a cell takes in the image. The differences come in address
// order, their address the cell's index plus `first_address`.
std::vector<PassDifference> compare_passes(const std::vector<std::vector<uint16_t>>& passes,
                                           uint32_t first_address, std::vector<uint16_t>& majority);

// "0x01234: bits 0x04 moved, passes read 0x5A 0x5E 0x5A" (word cells: "word 0x0012",
// four digits a value). address_digits: the digits of the device's addresses.
std::string difference_line(const PassDifference& d, int address_digits, bool words, int value_digits);
