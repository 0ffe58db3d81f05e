// Device listings for the command line. The actions follow the program's own routing
// table (route_chip_action, asked with the device's family and mode flags), the DIP
// switches the status panel's patterns, the wiring the board's switch table.
#include "app/batch/listing.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>

#include "chips/parallel/protection.h"
#include "chips/routes.h"
#include "core/dip_pattern.h"
#include "core/state.h"
#include "sim/wiring.h"

namespace {

constexpr uint16_t kNoFamily = 0xFFFF;  // routes to nothing: a PIC or 93Cxx selected afresh

// The ProgramState fields that steer the routing, in the order in which modes_of fills its braces.
// A further field needs a value in each of those rows, and a line in both the setting and the
// restoring block of route_for.
struct Modes {
  uint16_t family, pic_mode, pic12c50x, pic16f84, microwire_mode;
};

// PIC and Microwire parts are told apart by flags alone, so their family is kNoFamily. For the
// other groups the enumerator's own value is the family number, so renumbering DeviceGroup changes
// what is routed. 16C84 and 16C62x get the same flags and therefore the same routines.
Modes modes_of(DeviceGroup group) {
  switch (group) {
    case DeviceGroup::Microwire93C: return {kNoFamily, 0, 0, 0, 1};
    case DeviceGroup::Pic16C84:
    case DeviceGroup::Pic16C62x: return {kNoFamily, 1, 0, 0, 0};
    case DeviceGroup::Pic16F84: return {kNoFamily, 1, 0, 1, 0};
    case DeviceGroup::Pic12C50x: return {kNoFamily, 1, 1, 0, 0};
    default: return {static_cast<uint16_t>(group), 0, 0, 0, 0};
  }
}

// Asks the routing table with the device's family and mode flags in ProgramState, and
// puts the fields back as they were.
ChipRoutine route_for(DeviceGroup group, ChipAction action) {
  // Only the five fields set below are put back from this copy, so a sixth one set here needs its
  // own line after the call.
  const ProgramState saved = ps;
  const Modes m = modes_of(group);
  ps.family = m.family;
  ps.pic_mode = m.pic_mode;
  ps.pic12c50x = m.pic12c50x;
  ps.pic16f84 = m.pic16f84;
  ps.microwire_mode = m.microwire_mode;
  // The table takes the device from ps and not from an argument, so this call has to stand between
  // the two blocks. After the restore it would answer for the device selected before.
  const ChipRoutine routine = route_chip_action(action);
  ps.family = saved.family;
  ps.pic_mode = saved.pic_mode;
  ps.pic12c50x = saved.pic12c50x;
  ps.pic16f84 = saved.pic16f84;
  ps.microwire_mode = saved.microwire_mode;
  return routine;
}

// Only asks whether a routine exists; nothing is run on the chip.
bool routed(DeviceGroup group, ChipAction action) { return route_for(group, action) != nullptr; }

// device_actions uses this for both erase and id, so a group added here gains the two commands
// together.
bool is_flash_with_id(DeviceGroup g) {
  return g == DeviceGroup::Flash28F || g == DeviceGroup::Flash29F || g == DeviceGroup::FlashAT29C;
}

const char* unit_of(const BatchDevice& d) { return device_is_pic(d.group) ? "words" : "bytes"; }

// The cast to unsigned char matters: std::tolower is undefined for a negative char other than EOF.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A wildcard pattern has to cover the whole name or the whole family name: "27C*" finds names that
// begin with 27C, but not those that have it further on. A plain pattern may stand anywhere in the
// device's name, while a family must be given in full.
bool fits(const BatchDevice& d, std::string_view pattern) {
  if (pattern.empty()) return true;
  // fnmatch wants a zero-terminated string, which a string_view does not promise.
  const std::string p(pattern);
  if (p.find_first_of("*?[") != std::string::npos)
    return fnmatch(p.c_str(), d.name.c_str(), FNM_CASEFOLD) == 0 ||
           fnmatch(p.c_str(), device_group_name(d.group), FNM_CASEFOLD) == 0;
  return lower(d.name).find(lower(p)) != std::string::npos ||
         lower(device_group_name(d.group)) == lower(p);
}

// There is no default label, so a compiler that checks switches over enums can point out a group
// without a text. The empty string after the switch is for such a value.
const char* kind_text(DeviceGroup g) {
  switch (g) {
    case DeviceGroup::Eprom27C: return "UV EPROM, CMOS";
    case DeviceGroup::Eprom27: return "UV EPROM, NMOS";
    case DeviceGroup::I2cSmall: return "I2C EEPROM, one address byte";
    case DeviceGroup::I2cLarge: return "I2C EEPROM, two address bytes";
    case DeviceGroup::Flash28F: return "flash, 12 V programming";
    case DeviceGroup::Flash29F: return "flash, single supply (JEDEC commands)";
    case DeviceGroup::Eeprom28C: return "parallel EEPROM";
    case DeviceGroup::FlashAT29C: return "flash, sector writes";
    case DeviceGroup::Microwire93C: return "Microwire EEPROM";
    case DeviceGroup::Pic16C84: return "PIC microcontroller, EEPROM";
    case DeviceGroup::Pic16F84: return "PIC microcontroller, flash";
    case DeviceGroup::Pic16C62x: return "PIC microcontroller, EPROM";
    case DeviceGroup::Pic12C50x: return "PIC microcontroller, EPROM, 12-bit words";
  }
  return "";
}

// The wiring lines: which of the board's lines reach which pins of the part.
std::vector<std::string> wiring_lines(const BatchDevice& d) {
  // The wiring is looked up by the catalogue name where there is a row, since the device's own
  // name may differ from it.
  const sim::Wiring w = sim::wiring_for(d.row ? std::string_view(d.row->name) : d.name);
  std::vector<std::string> out;
  switch (w.kind) {
    case sim::SocketKind::None:
      break;
    case sim::SocketKind::Parallel: {
      // address_bits is a count and the lines are numbered from 0: 15 bits give A0-A14.
      out.push_back("address A0-A" + std::to_string(w.address_bits - 1) + ", data D0-D7");
      switch (w.strobe) {
        case sim::StrobeTo::Ce: out.push_back("strobe to CE"); break;
        case sim::StrobeTo::Pgm: out.push_back("strobe to PGM, CE held low"); break;
        case sim::StrobeTo::We: out.push_back("strobe to WE, CE held low"); break;
      }
      switch (w.vpp) {
        case sim::VppTo::None: out.push_back("no programming voltage"); break;
        case sim::VppTo::Pin1: out.push_back("Vpp to its own pin"); break;
        case sim::VppTo::OeVpp: out.push_back("Vpp to the shared OE/Vpp pin"); break;
      }
      break;
    }
    case sim::SocketKind::I2c:
      out.push_back("SCL from line_d1, SDA from line_d0 and back on serial_in");
      out.push_back("pin 7 (write protect on most parts) from the 24Cpin7 setting");
      break;
    case sim::SocketKind::Microwire:
      out.push_back("CS from the strobe, SK from line_d1, DI from line_d0, DO back on serial_in");
      break;
    case sim::SocketKind::Pic:
      out.push_back("clock from line_d1, data from line_d0 and back on serial_in, MCLR from Vpp");
      break;
  }
  return out;
}

// Groups without a remark return an empty list, and device_info then prints no note line for them.
std::vector<std::string> notes(const BatchDevice& d) {
  switch (d.group) {
    case DeviceGroup::Eprom27C:
    case DeviceGroup::Eprom27:
    case DeviceGroup::Pic16C62x:
      return {"erased only by UV light: programming cannot turn a 0 back into a 1"};
    case DeviceGroup::Pic12C50x:
      return {"erased only by UV light (or one-time programmable)",
              "the last program word holds the factory oscillator calibration",
              "files carry the configuration word at word 0xFFF"};
    case DeviceGroup::Flash28F:
      return {"needs the programming voltage to program and to erase; erased as a whole chip"};
    case DeviceGroup::FlashAT29C:
      return {"written a sector at a time: the chip erases a sector and writes it whole"};
    case DeviceGroup::Eeprom28C: {
      const CommandAddresses* at = eeprom28_command_addresses(d.row->name);
      // device_actions makes the same test for protect, so this note and the list of actions
      // agree.
      if (at == nullptr) return {"no software data protection on record: protect and unprotect do not apply"};
      // With four-digit addresses the text takes 103 characters and the closing zero. Count again
      // when the wording grows, because snprintf cuts what does not fit.
      char text[120];
      std::snprintf(text, sizeof text, "software data protection: commands at %04X/%04X; a protected chip "
                    "takes no plain write (tarn unprotect)", at->first, at->second);
      return {text};
    }
    case DeviceGroup::Flash29F:
      // Only rows marked batch_only get these notes; other 29F parts have none.
      if (d.row && d.row->batch_only)
        return {"programmed as the 29F parts of its size; sectors of 4 KB",
                "not in the interactive Device menu: the command line only"};
      return {};
    case DeviceGroup::Pic16C84:
    case DeviceGroup::Pic16F84:
      return {"64 bytes of data EEPROM at file address 0x4200, configuration word at 0x400E"};
    default:
      return {};
  }
}

}  // namespace

// Only the group counts here: two devices of one group get the same routine.
ChipRoutine device_routine(const BatchDevice& d, ChipAction action) { return route_for(d.group, action); }

// Read and write are asked of the routing table, verify and blank follow from read, and the others
// are decided by the group. A 16F84, for example, has erase but neither id nor protect.
DeviceActions device_actions(const BatchDevice& d) {
  DeviceActions a;
  a.read = routed(d.group, ChipAction::Read);
  a.write = routed(d.group, ChipAction::Program);
  // Where the program has no compare or blank check for a part, the batch mode reads
  // the chip and checks what it read.
  a.verify = a.read;
  a.blank = a.read;
  a.erase = is_flash_with_id(d.group) || d.group == DeviceGroup::Pic16C84 ||
            d.group == DeviceGroup::Pic16F84;
  a.id = is_flash_with_id(d.group);
  // The group is tested first, so the row is looked at for 28C parts only.
  a.protect = d.group == DeviceGroup::Eeprom28C && eeprom28_command_addresses(d.row->name) != nullptr;
  return a;
}

// The pointers go to string literals, so the list may outlive the DeviceActions it was made from.
std::vector<const char*> action_names(const DeviceActions& a) {
  // The order of this table is the order in which the names are printed. One flag stands behind
  // both protect and unprotect, so they appear together or not at all.
  const std::pair<bool, const char*> all[] = {{a.read, "read"},   {a.write, "write"},
                                              {a.verify, "verify"}, {a.blank, "blank"},
                                              {a.erase, "erase"}, {a.id, "id"},
                                              {a.protect, "protect"}, {a.protect, "unprotect"}};
  std::vector<const char*> names;
  for (const auto& [has, name] : all)
    if (has) names.push_back(name);
  return names;
}

// The separator goes in front of every name but the first, so read and id with a comma give
// "read,id", and no actions give "".
std::string actions_text(const DeviceActions& a, char separator) {
  std::string out;
  for (const char* name : action_names(a)) {
    if (!out.empty()) out += separator;
    out += name;
  }
  return out;
}

std::string dip_switches(const BatchDevice& d) {
  // The row pointer has to be tested before its dip field is read.
  if (!d.row || d.row->dip == kNoDip || d.row->dip == 0) return "";
  // The panel's row: a blank, then a bar and a mark for each switch.
  const std::string row = dip_pattern_text(d.row->dip);
  std::string out;
  // The marks stand at the even columns from 2 (switch 1) to 24 (switch 12), so the row must have
  // at least 25 characters.
  for (int k = 0; k < 12; ++k) {
    const char mark = row[2 + 2 * k];
    // One blank mark means that there is no setting to show, and the letters gathered so far are
    // dropped.
    if (mark == ' ') return "";
    // The mark 0xDF is up; whatever else is not blank counts as down.
    out += mark == '\xDF' ? 'U' : 'D';
  }
  return out;
}

std::string dip_drawing(const std::string& dip) {
  // The three labels are all 8 characters wide and each switch adds 3 columns to every line, which
  // keeps a mark below its number.
  std::string numbers = "  switch", up = "  up    ", down = "  down  ";
  // A string shorter than twelve draws only the switches it has.
  for (size_t k = 0; k < 12 && k < dip.size(); ++k) {
    char n[8];
    std::snprintf(n, sizeof n, "%3zu", k + 1);
    numbers += n;
    up += dip[k] == 'U' ? "  #" : "   ";
    down += dip[k] == 'D' ? "  #" : "   ";
  }
  auto trimmed = [](std::string s) {
    // The + 1 keeps the last mark itself. For a line of blanks alone the search gives npos, whose
    // + 1 is 0, and the line would be emptied.
    s.erase(s.find_last_not_of(' ') + 1);
    return s + "\n";
  };
  return trimmed(numbers) + trimmed(up) + trimmed(down);
}

std::string devices_listing(std::string_view pattern) {
  std::string out;
  int name_width = 10;  // the longest name, so that the columns line up
  // Measured over all devices, not just those that fit, so the columns stand at the same place
  // whatever the pattern.
  for (const BatchDevice& d : batch_devices()) name_width = std::max(name_width, static_cast<int>(d.name.size()));
  for (const BatchDevice& d : batch_devices()) {
    if (!fits(d, pattern)) continue;
    const std::string dip = dip_switches(d);
    char line[200];
    // The star in the format takes name_width, which is why it is an int. A missing DIP setting is
    // printed as "-" so that the number of fields stays the same for scripts.
    std::snprintf(line, sizeof line, "%-*s %-12s %6u %-5s %-12s %s\n", name_width, d.name.c_str(),
                  device_group_name(d.group), device_capacity(d), unit_of(d),
                  dip.empty() ? "-" : dip.c_str(), actions_text(device_actions(d), ',').c_str());
    out += line;
  }
  return out;
}

// Keys may repeat: each wiring line and each note is put under its own "wiring" or "note" key.
std::string device_info(const BatchDevice& d) {
  std::string out;
  auto put = [&](const std::string& key, const std::string& value) {
    out += key + ": " + value + "\n";
  };
  put("name", d.name);
  put("catalogue name", d.row ? d.row->name : d.name);
  put("family", device_group_name(d.group));
  put("kind", kind_text(d.group));
  char size[48];
  // The size is given twice, in decimal and in hexadecimal: 32768 bytes read "32768 bytes
  // (0x8000)".
  std::snprintf(size, sizeof size, "%u %s (0x%X)", device_capacity(d), unit_of(d),
                device_capacity(d));
  put("size", size);
  // The row's value is a sector size only when extra says so.
  if (d.row && d.row->extra == Extra::SectorSize) put("sector", std::to_string(d.row->value) + " bytes");
  put("actions", actions_text(device_actions(d), ' '));
  const std::string dip = dip_switches(d);
  put("dip switches", dip.empty() ? "none shown" : dip);
  // The drawing goes in without put: its lines begin with blanks and have no colon, which tells
  // them from the "key: value" lines.
  if (!dip.empty()) out += dip_drawing(dip);
  for (const std::string& line : wiring_lines(d)) put("wiring", line);
  for (const std::string& line : notes(d)) put("note", line);
  return out;
}
