// What the routines of both families share: the extent of the data, the error stop
// and the normal end, each with the socket switched off.
#pragma once
#include <cstdint>
#include <optional>

#include "core/routine.h"

// A failed byte: the message goes into the progress pane, the socket is switched off,
// a beep sounds and the routine waits for any key.
void error_stop(const Message& message);
// The same with the text "<indent>Error at 0x<address>".
void error_stop_at(Fault fault, const char* indent, uint32_t address, std::optional<uint16_t> chip,
                   std::optional<uint16_t> file);
// "<indent>Error at 0x<address>" into text (of at least kFailureTextSize bytes).
constexpr int kFailureTextSize = 80;
void error_at_text(char* text, const char* indent, uint32_t address);

// The normal end of a routine: beep, close its panes (the last opened first; either
// may be Pane::None), socket off.
void routine_end(Pane first, Pane second = Pane::None);

// work_addr is the extent of the data (highest address + 1). Clamped to the device
// size (the clamped value stays); the routines cover buffer addresses below it.
uint32_t clamp_work_addr();
