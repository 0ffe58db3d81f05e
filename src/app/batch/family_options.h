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
#include <string>

#include "app/batch/device_lookup.h"
#include "app/batch/request.h"

using GroupSet = uint32_t;    // bit (1 << DeviceGroup)
using CommandSet = uint32_t;  // bit (1 << Command)

constexpr GroupSet group_bit(DeviceGroup g) { return GroupSet{1} << static_cast<unsigned>(g); }
constexpr CommandSet command_bit(Command c) { return CommandSet{1} << static_cast<unsigned>(c); }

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
