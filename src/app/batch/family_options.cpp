/*
 * Decides whether each option and rehearsal fault of a request has any effect on the chosen device
 * and command. The rules are rows of a constant table holding a bit set of families and one of
 * commands. check_family_uses turns the request into a list of names, finds the row of each and
 * tests both sets, and the first misfit becomes the error text. The names are the only link
 * between the request and the table, so both sides must spell them alike.
 */
#include "app/batch/family_options.h"

#include <vector>

namespace {

using G = DeviceGroup;
using C = Command;

// Being constexpr, this lets the whole table be built at compile time.
constexpr CommandSet commands_of(std::initializer_list<Command> list) {
  CommandSet set = 0;
  for (Command c : list) set |= command_bit(c);
  return set;
}

constexpr GroupSet kParallel =
    groups({G::Eprom27C, G::Eprom27, G::Flash28F, G::Flash29F, G::Eeprom28C, G::FlashAT29C});
constexpr GroupSet kI2c = groups({G::I2cSmall, G::I2cLarge});
constexpr GroupSet kPic = groups({G::Pic16C84, G::Pic16F84, G::Pic16C62x, G::Pic12C50x});
// The Microwire parts belong to none of the three sets above and are added by their own bit; a new
// group must be added here too, or the rows for all devices will refuse it.
constexpr GroupSet kAll = kParallel | kI2c | kPic | group_bit(G::Microwire93C);

// The commands that act on a chip. Check is not among them, so a row that also applies to it adds
// its bit separately.
constexpr CommandSet kChip = commands_of({C::Read, C::Write, C::Verify, C::Blank, C::Erase, C::Id,
                                                C::Protect, C::Unprotect});
constexpr CommandSet kCells = commands_of({C::Read, C::Write, C::Verify, C::Blank, C::Erase});
constexpr CommandSet kChanges = commands_of({C::Write, C::Erase});

// A row allows every pairing of its families with its commands. Where a thing suits only some
// parts of a family, the row lets the whole family through and the finer test is made elsewhere.
constexpr FamilyUse kUses[] = {
    // Options.
    {"--offset", kParallel, commands_of({C::Read, C::Write, C::Verify, C::Blank}),
     "byte-wide parallel parts"},
    {"--fast-erase", group_bit(G::Flash28F), kChanges, "28F flash parts"},
    {"--pin7", kI2c, commands_of({C::Read, C::Write, C::Verify, C::Blank}), "24Cxx"},
    {"--pic-config", kPic, command_bit(C::Write), "PICs"},
    {"--no-erase", kErasedByWrite, command_bit(C::Write), "28F and 29F flash parts"},
    {"--no-verify", kAll, command_bit(C::Write), "devices"},
    {"--no-blank-check", kEprom, command_bit(C::Write), "UV-erased parts (27xx, 16C62x, 12C50x)"},
    {"--force", kWithId, kChanges, "parts with an ID (28F, 29F, AT29C)"},
    // Which 28C parts have a protection on record the catalogue says (protection_refusal).
    {"--protect", group_bit(G::Eeprom28C), command_bit(C::Write),
     "28C65, 28C256, 28C010 and 28C040"},
    {"--unprotect", group_bit(G::Eeprom28C), command_bit(C::Write),
     "28C65, 28C256, 28C010 and 28C040"},
    {"--timing", kAll, command_bit(C::Check), "devices"},
    {"--passes", kAll, commands_of({C::Read, C::Verify}), "devices"},
    // Rehearsal faults.
    {"--sim-fault=stuck-high", kAll, kCells, "devices"},
    {"--sim-fault=stuck-low", kAll, kCells, "devices"},
    {"--sim-fault=slow", kParallel, kChanges, "byte-wide parallel parts"},
    {"--sim-fault=never-erases", kWithId, kChanges, "flash parts (28F, 29F, AT29C)"},
    {"--sim-fault=wrong-id", kWithId, commands_of({C::Id, C::Erase, C::Write}),
     "parts with an ID (28F, 29F, AT29C)"},
    {"--sim-fault=empty-socket", kAll, kChip, "devices"},
    {"--sim-fault=no-board", kAll, kChip | command_bit(C::Check), "devices"},
    {"--sim-fault=protected", group_bit(G::Eeprom28C),
     commands_of({C::Read, C::Write, C::Verify, C::Protect, C::Unprotect}), "28C EEPROMs"},
    // The 28C's protection sequences are the loads it may cut there (protection_refusal).
    {"--sim-fault=preempt", groups({G::FlashAT29C, G::Eeprom28C}), commands_of({C::Write, C::Protect, C::Unprotect}),
     "AT29C flash parts and the 28C EEPROMs with software data protection"},
    {"--sim-fault=flaky", kParallel | kI2c | group_bit(G::Microwire93C), kCells,
     "byte-wide parts and serial EEPROMs"},
};

// The names of the options and fault kinds the request gives, in the order of the rows.
std::vector<std::string> used_names(const BatchRequest& r) {
  // The order here decides which misfit is reported when a request has several, as the check stops
  // at the first.
  std::vector<std::string> names;
  if (r.offset) names.push_back("--offset");
  if (r.fast_erase) names.push_back("--fast-erase");
  if (r.pin7_high) names.push_back("--pin7");
  if (r.pic_config) names.push_back("--pic-config");
  if (r.no_erase) names.push_back("--no-erase");
  if (r.no_verify) names.push_back("--no-verify");
  if (r.no_blank_check) names.push_back("--no-blank-check");
  if (r.force) names.push_back("--force");
  if (r.protect) names.push_back("--protect");
  if (r.unprotect) names.push_back("--unprotect");
  // A count of 1 is not listed, so it is accepted with any command.
  if (r.passes > 1) names.push_back("--passes");
  if (r.timing) names.push_back("--timing");
  // A fault becomes its option text, such as --sim-fault=slow, to match the table's row. A kind
  // given twice is listed twice, which only repeats the same test.
  for (const SimFault& f : r.faults)
    for (const FaultKindInfo& k : fault_kinds())
      if (k.kind == f.kind) names.push_back(std::string("--sim-fault=") + k.name);
  return names;
}

// "erase and write", "read, write, verify and blank".
std::string commands_text(CommandSet set) {
  // The names come in the order of commands(), whatever order the table's row gives them in.
  std::vector<const char*> names;
  for (const CommandInfo& c : commands())
    if (set & command_bit(c.command)) names.push_back(c.name);
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
  return text;
}

bool is_fault(std::string_view name) { return name.starts_with("--sim-fault="); }

// The row of an option or fault kind by its name; nullptr for none.
const FamilyUse* find_family_use(std::string_view name) {
  for (const FamilyUse& u : kUses)
    if (name == u.name) return &u;
  return nullptr;
}

}  // namespace

// The family is tested before the command, so an option wrong on both counts is refused for its
// device.
std::string check_family_uses(const BatchRequest& r, const BatchDevice* device) {
  const char* command = command_info(r.command).name;
  for (const std::string& name : used_names(r)) {
    const FamilyUse* use = find_family_use(name);
    // Reached when used_names gives a name that has no row, so a forgotten row shows up as an
    // error instead of letting the option through.
    if (use == nullptr) return name + " is not known to the table of what each family takes";
    // With no device there is no family to test and only the command counts. For --fast-erase on a
    // 27C part, the row has bit 3 (value 8) and the device bit 0 (value 1); 8 & 1 is 0, so it is
    // refused.
    if (device != nullptr && (use->groups & group_bit(device->group)) == 0) {
      // The fault message quotes the bare kind, cut from behind the prefix: 'slow' for
      // --sim-fault=slow.
      if (is_fault(name))
        return "--sim-fault: the simulated " + device->name + " has no fault '" +
               name.substr(std::string_view("--sim-fault=").size()) + "'";
      return name + " is for the " + use->families_text + ", not the " + device->name;
    }
    if ((use->commands & command_bit(r.command)) == 0) {
      // Picks the article from the command's first letter: "an erase", but "a read".
      const bool vowel = std::string_view("aeiou").find(command[0]) != std::string_view::npos;
      return name + " has no use in " + (vowel ? "an " : "a ") + command +
             (device ? " of the " + device->name : std::string()) + " (it goes with " +
             commands_text(use->commands) + ")";
    }
  }
  return "";
}
