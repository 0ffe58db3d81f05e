// Drives a chip model's pins directly, in simulated time, the way the board's lines
// would: OE follows whether the board drives the data bus (as the socket wiring makes
// it), every change is one pins_changed() call.
//
//   PinDriver d(*chip);
//   d.power();                      // Vcc on, then the power-up wait
//   d.write(0x1234, 0x5A);          // one WE pulse (WE-written parts)
//   uint8_t v = d.read(0x1234);     // one read cycle (OE falls, then rises again)
//
// SerialPinDriver does the same for a serial model of a catalogue type: the test's
// bus master sets `p` and steps; the data line reads as both sides leave it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "sim/cell_array.h"
#include "sim/chip.h"

struct PinDriver {
  explicit PinDriver(sim::Chip& chip) : chip(chip) { apply(); }

  sim::Chip& chip;
  sim::SocketPins p{};
  sim::Time t = 0;

  void apply() { chip.pins_changed(p, t); }
  void wait(sim::Time ns) {
    t += ns;
    apply();
  }
  template <class F>
  void set(F&& change) {
    change(p);
    apply();
  }

  // Vcc on with CE tied low (as the board wires WE-written parts), then `settle`.
  void power(sim::Time settle = 10 * sim::kMs) {
    set([](sim::SocketPins& q) { q.vcc = true; q.ce_n = false; });
    wait(settle);
  }
  void vpp(bool on) { set([&](sim::SocketPins& q) { q.vpp = on; }); }

  // The board drives the bus: OE goes high with it.
  void drive(uint32_t address, uint8_t data) {
    set([&](sim::SocketPins& q) {
      q.bus_driven = true;
      q.oe_n = true;
      q.bus = data;
      q.address = address;
    });
  }

  // One write cycle through WE: address and data set up, WE low for `width`, WE high,
  // then `gap` before the next step.
  void write(uint32_t address, uint8_t data, sim::Time width = 1 * sim::kUs, sim::Time gap = 2 * sim::kUs) {
    drive(address, data);
    wait(1 * sim::kUs);
    set([](sim::SocketPins& q) { q.we_n = false; });
    wait(width);
    set([](sim::SocketPins& q) { q.we_n = true; });
    wait(gap);
  }

  // One read cycle: bus released (OE low), address, sample after 1 us, OE high again.
  // 0xFF (pulled up) when the chip does not drive the bus.
  uint8_t read(uint32_t address) {
    set([&](sim::SocketPins& q) {
      q.bus_driven = false;
      q.oe_n = false;
      q.address = address;
    });
    wait(1 * sim::kUs);
    const std::optional<uint8_t> v = chip.bus_out(t);
    set([](sim::SocketPins& q) { q.oe_n = true; });
    wait(1 * sim::kUs);
    return v.value_or(0xFF);
  }
};

template <class Model>
struct SerialPinDriver {
  SerialPinDriver(const char* type, sim::Time step_ns)
      : chip(static_cast<Model*>(sim::make_chip(type).release())), step_ns(step_ns) {}

  std::unique_ptr<Model> chip;
  sim::SocketPins p{};
  sim::Time t = 0;
  sim::Time step_ns;  // between two line changes

  void wait(sim::Time ns) {
    t += ns;
    chip->pins_changed(p, t);
  }
  void step() { wait(step_ns); }
  // The shared data line: low when the board or the chip pulls it low.
  bool line() { return p.data && chip->serial_out(t); }
};
