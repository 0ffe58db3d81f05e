// What a simulated chip sees at the socket, and what every chip model offers the
// board. A model reacts to its pins and to simulated time only; it never knows which
// routine drives it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/fault_settings.h"
#include "sim/time.h"

namespace sim {

// The board's lines as logic levels, after the port's pin inversions: what the
// board's own circuits put out towards the socket.
struct BoardLines {
  bool vcc = false;         // Vcc rail switched on (vcc_on)
  bool vpp = false;         // Vpp rail switched on (vpp_off = 0)
  bool data_drive = false;  // board drives the data bus and the serial lines
  bool strobe = false;      // chip_strobe asserted
  uint32_t address = 0;     // address register outputs, A0..A18
  uint8_t data = 0;         // data register (line_d0 = bit 0, line_d1 = bit 1, ...)
};

// The levels at the chip's pins, after the socket wiring (DIP switches) of the
// selected device. Active-low pins are given as levels: false = low = asserted.
struct SocketPins {
  bool vcc = false;        // supply on the Vcc pin
  bool vpp = false;        // programming voltage on the Vpp (or OE/Vpp, MCLR) pin
  uint32_t address = 0;    // address pins as wired (A0.. up to the chip's width)
  bool bus_driven = false; // the board drives the data pins
  uint8_t bus = 0xFF;      // the byte the board drives, when bus_driven
  bool ce_n = true;        // chip enable
  bool oe_n = true;        // output enable (when not carrying Vpp)
  bool we_n = true;        // write enable
  bool pgm_n = true;       // program input of EPROMs that have one
  // Serial devices (valid while the board drives the serial lines):
  bool clock = false;      // SCL, SK, PIC clock (RB6 / GP1)
  bool data = true;        // board side of SDA / PIC data (1 = released), DI for Microwire
  bool cs = false;         // Microwire chip select (active high)
  bool pin7 = false;       // 24Cxx pin 7 (WP) level
};

// Findings of the electrical rules: violations can damage a part or are undefined;
// warnings work but are advised against.
struct Finding {
  Time at;
  bool violation;
  std::string text;
};

// Every chip can be asked for its faults (sim/fault_settings.h).
class Chip : public FaultSettings {
 public:
  virtual ~Chip() = default;
  virtual std::string_view type() const = 0;
  // The pins changed (or only time passed); react at time now.
  virtual void pins_changed(const SocketPins& pins, Time now) = 0;
  // The byte the chip drives onto the data bus now, if its outputs are enabled.
  virtual std::optional<uint8_t> bus_out(Time now) = 0;
  // The chip's side of its serial output: false pulls the data line low (SDA, PIC
  // data, Microwire DO driving 0); true releases it / drives 1.
  virtual bool serial_out(Time now) { (void)now; return true; }

  // Contents, for tests and for --socket=TYPE:FILE.
  virtual std::vector<uint8_t> contents() const = 0;
  virtual void load_contents(const std::vector<uint8_t>& bytes) = 0;

  const std::vector<Finding>& findings() const { return findings_; }
  int violations() const;
  int warnings() const;
  void clear_findings() { findings_.clear(); }

 protected:
  void violation(Time at, std::string text) { findings_.push_back({at, true, std::move(text)}); }
  void warning(Time at, std::string text) { findings_.push_back({at, false, std::move(text)}); }
  // A finding recorded the first time its text occurs: a wrong driver repeats the
  // same mistake on every byte or clock edge, and the first one is what tells.
  void note(Time at, bool is_violation, std::string_view text);

 private:
  std::vector<Finding> findings_;
};

// A fresh (erased) chip of a catalogue device type ("27C256", "24C16", "AT29C010A"
// ...), or nullptr when no model exists. Tries every family's factory.
std::unique_ptr<Chip> make_chip(std::string_view type);
std::unique_ptr<Chip> make_parallel_chip(std::string_view type);  // sim/parallel_factory.cpp
std::unique_ptr<Chip> make_serial_chip(std::string_view type);    // sim/serial_factory.cpp

}  // namespace sim
