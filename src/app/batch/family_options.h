// What each family takes on the command line: the options that change what its
// commands do and the rehearsal faults (--sim-fault) its simulated chip has, each with
// the commands it is for. An option or fault kind given for a device or command it
// does nothing for is a usage error, so that a script never runs a rehearsal whose
// failure cannot happen or an option that is silently ignored.
//
// One row a thing; a new fault kind is a new row, a new option a row and a line in
// the list of the options a request gives (family_options.cpp).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/batch/device_lookup.h"
#include "app/batch/request.h"

using GroupSet = uint32_t;    // bit (1 << DeviceGroup)
using CommandSet = uint32_t;  // bit (1 << Command)

constexpr GroupSet group_bit(DeviceGroup g) { return GroupSet{1} << static_cast<unsigned>(g); }
constexpr CommandSet command_bit(Command c) { return CommandSet{1} << static_cast<unsigned>(c); }
constexpr GroupSet groups(std::initializer_list<DeviceGroup> list) {
  GroupSet set = 0;
  for (DeviceGroup g : list) set |= group_bit(g);
  return set;
}

// The families whose commands share a step, for the commands and for this table alike.
// The UV-erased parts: a write first checks that the chip takes the file unerased.
inline constexpr GroupSet kEprom =
    groups({DeviceGroup::Eprom27C, DeviceGroup::Eprom27, DeviceGroup::Pic16C62x, DeviceGroup::Pic12C50x});
// The parts whose write the batch mode starts with a chip erase.
inline constexpr GroupSet kErasedByWrite = groups({DeviceGroup::Flash28F, DeviceGroup::Flash29F});
// The parts with an electronic ID the erase and the write check.
inline constexpr GroupSet kWithId = groups({DeviceGroup::Flash28F, DeviceGroup::Flash29F, DeviceGroup::FlashAT29C});

struct FamilyUse {
  const char* name;           // "--fast-erase", "--sim-fault=never-erases"
  GroupSet groups;            // the families it is for
  CommandSet commands;        // the commands it is for (check names no device)
  const char* families_text;  // "28F flash parts", for the refusal
};

// "" when every option and fault kind of the request is of use to its device and
// command; else the usage error naming the first that is not. device is nullptr for
// check.
std::string check_family_uses(const BatchRequest& request, const BatchDevice* device);
