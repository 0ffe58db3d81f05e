/*
 * Holds the table of the batch commands and reads two kinds of option text, hexadecimal numbers
 * and descriptions of simulated faults. find_command and command_info search the same table, one
 * by name and the other by enum value. parse_sim_fault splits its text at the colons, checks how
 * many values the kind takes and only then converts them, with parse_hex or, for two kinds, as
 * decimal. It reports failure by a message, where parse_hex returns false.
 */
#include "app/batch/request.h"

#include <cctype>

namespace {

// Each row follows the field order of CommandInfo; the two numbers are the least and the most
// words the command takes.
constexpr CommandInfo kCommands[] = {
    {Command::Devices, "devices", "[PATTERN]", 0, 1,
     "list the devices: family, size, DIP switches, commands"},
    {Command::Info, "info", "DEVICE", 1, 1, "one device: size, DIP switches, commands, wiring"},
    {Command::Check, "check", "", 0, 0, "the board's loop-back test on the chosen port"},
    {Command::Read, "read", "DEVICE FILE", 2, 2, "read the chip into FILE"},
    {Command::Write, "write", "DEVICE FILE", 2, 2, "program FILE into the chip, then verify"},
    {Command::Verify, "verify", "DEVICE FILE", 2, 2, "compare the chip with FILE"},
    {Command::Blank, "blank", "DEVICE", 1, 1, "check that the chip is erased"},
    {Command::Erase, "erase", "DEVICE", 1, 1, "erase the chip (flash, 16C84, 16F84)"},
    {Command::Id, "id", "DEVICE", 1, 1, "print the manufacturer and device codes (flash)"},
    {Command::Protect, "protect", "DEVICE", 1, 1,
     "turn a 28C's software data protection on"},
    {Command::Unprotect, "unprotect", "DEVICE", 1, 1,
     "turn it off and check that writes take"},
};

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::span<const CommandInfo> commands() { return kCommands; }

// Command names must match in case, unlike the fault names, which go through same_text.
const CommandInfo* find_command(std::string_view name) {
  for (const CommandInfo& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

const CommandInfo& command_info(Command command) {
  for (const CommandInfo& c : kCommands)
    if (c.command == command) return c;
  // Each Command has a row, so this is reached only by a value outside the enum; a reference has
  // to refer to something.
  return kCommands[0];
}

bool parse_hex(std::string_view text, uint32_t most, uint32_t& value) {
  // The prefix goes only when something follows it, so a bare "0x" stays and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return false;
  uint64_t v = 0;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                           ? c - '0'
                                           : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    // Checked after each digit, so v stays far below the 64-bit limit however long the text is.
    // value is left alone on failure.
    if (v > most) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

std::string parse_sim_fault(std::string_view text, SimFault& fault) {
  const size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  const FaultKindInfo* info = nullptr;
  for (const FaultKindInfo& k : fault_kinds())
    if (same_text(name, k.name)) info = &k;
  if (info == nullptr) {
    std::string kinds;
    for (const FaultKindInfo& k : fault_kinds()) kinds += (kinds.empty() ? "" : ", ") + std::string(k.name);
    return "unknown fault '" + std::string(name) + "' for --sim-fault (the kinds are " + kinds + ")";
  }
  std::vector<std::string_view> parts;
  // "KIND" gives no parts, "KIND:10:5A" gives two, and "KIND:" gives one empty part, which
  // parse_hex refuses.
  for (std::string_view rest = colon == std::string_view::npos ? "" : text.substr(colon + 1);;) {
    if (colon == std::string_view::npos) break;
    const size_t next = rest.find(':');
    parts.push_back(rest.substr(0, next));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  const std::string what = "--sim-fault=" + std::string(text) + ": ";
  const size_t most = (info->needs_address ? 1u : 0u) + (info->takes_arg ? 1u : 0u);
  if (parts.size() > most)
    return what + (most == 0 ? "the fault takes no address" : "too many values");
  if (info->needs_address && parts.empty()) return what + "the fault needs an address";
  if (info->needs_arg && parts.size() < 2) return what + "the fault needs two values";
  // The default argument stands unless a second value replaces it. The caller may use fault only
  // when the answer is "".
  fault = SimFault{info->kind, 0, info->default_arg};
  if (!parts.empty() && !parse_hex(parts[0], 0xFFFFFFFFu, fault.address))
    return what + "'" + std::string(parts[0]) + "' is not a hexadecimal number";
  if (parts.size() == 2 && (info->kind == FaultKind::Slow || info->kind == FaultKind::Preempt)) {
    // A factor or a time, in decimal.
    const bool slow = info->kind == FaultKind::Slow;
    const uint32_t most = slow ? 100000 : 10000000;
    const std::string range = slow ? "the factor is a number from 1 to 100000"
                                   : "the time is a number of microseconds from 1 to 10000000";
    uint32_t value = 0;
    for (const char c : parts[1]) {
      // The value is tested before the next digit goes in, so it reaches at most 100000009 and
      // cannot overflow; the test after the loop catches the last digit.
      if (!std::isdigit(static_cast<unsigned char>(c)) || value > most) return what + range;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value < 1 || value > most || parts[1].empty()) return what + range;
    fault.arg = value;
  } else if (parts.size() == 2 && !parse_hex(parts[1], 0xFFFFu, fault.arg)) {
    return what + "'" + std::string(parts[1]) + "' is not a hexadecimal number up to FFFF";
  }
  // For this kind address and argument are both codes, so the wider ranges accepted above are
  // narrowed to a byte.
  if (info->kind == FaultKind::WrongId && (fault.address > 0xFF || fault.arg > 0xFF))
    return what + "the codes are bytes (00 to FF)";
  return "";
}
