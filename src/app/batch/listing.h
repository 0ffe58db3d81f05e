// The text of "tarn devices [PATTERN]" and "tarn info DEVICE": results for standard
// output, one item a line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/batch/device_lookup.h"
#include "chips/routes.h"

// The commands a device has, as the command line names them.
struct DeviceActions {
  bool read = false, write = false, verify = false, blank = false, erase = false, id = false;
  bool protect = false;  // protect and unprotect: the 28C parts with protection on record
};

// read and write are the chip actions the program routes for the device; verify and
// blank every device that can be read has (by the family's compare or blank check, or
// by reading the chip); erase and id the families that have them (28F, 29F and AT29C
// flash; erase also on the 16C84 and 16F84).
DeviceActions device_actions(const BatchDevice& device);
// The routine the program routes for the device and action, nullptr for none, asked
// as route_chip_action is with the device's own family and mode flags (a PIC or a
// 93Cxx gets nothing from a family left behind by an earlier selection).
ChipRoutine device_routine(const BatchDevice& device, ChipAction action);
// The names of the commands the device takes, in the order of the listing.
std::vector<const char*> action_names(const DeviceActions& actions);
std::string actions_text(const DeviceActions& actions, char separator);  // "read,write,..."

// The board's twelve DIP switches for the device, U (up) or D (down) from switch 1 to
// 12; "" when the device needs no setting shown.
std::string dip_switches(const BatchDevice& device);

// The switches drawn in three lines (numbers, up, down), for a DIP string as above.
std::string dip_drawing(const std::string& dip);

// One line a device whose name or family fits the pattern (all with an empty pattern):
// name, family, size, unit ("bytes" or "words"), DIP switches ("-" for none) and
// actions, separated by blanks and aligned. A pattern with * ? or [ is a shell
// wildcard pattern, else a part of the name; either without regard to case. "" when
// none fits.
std::string devices_listing(std::string_view pattern);

// "key: value" lines about one device: name, catalogue name, family, size, actions, the
// DIP switches (also drawn), the socket wiring and notes.
std::string device_info(const BatchDevice& device);
