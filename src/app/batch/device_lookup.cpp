// Device names of the command line, built from the catalogue table.
#include "app/batch/device_lookup.h"

#include <algorithm>
#include <cctype>

#include "core/state.h"

// The first eight groups are the DeviceFamily codes.
static_assert(static_cast<int>(DeviceGroup::Eprom27C) == Eprom27C &&
              static_cast<int>(DeviceGroup::I2cSmall) == I2cSmall &&
              static_cast<int>(DeviceGroup::I2cLarge) == I2cLarge &&
              static_cast<int>(DeviceGroup::Flash28F) == Flash28F &&
              static_cast<int>(DeviceGroup::Flash29F) == Flash29F &&
              static_cast<int>(DeviceGroup::Eeprom28C) == Eeprom28C &&
              static_cast<int>(DeviceGroup::Eprom27) == Eprom27 &&
              static_cast<int>(DeviceGroup::FlashAT29C) == FlashAT29C);

namespace {

// An error lists at most this many names; the nearest ones are kept, since the cut comes after the
// sort in find_device.
constexpr size_t kMostCloseMatches = 8;
constexpr size_t kCloseDistance = 2;

// A row with a family code casts straight to its group, which holds only while the static_assert
// above keeps the first eight values equal. A kKeepFamily row goes by its submenu, and one under
// neither PIC submenu counts as a Microwire part, so a new kind of kKeepFamily row needs a case
// here.
DeviceGroup group_of(const DeviceEntry& e) {
  if (e.family != kKeepFamily) return static_cast<DeviceGroup>(e.family);
  switch (e.submenu) {
    case Submenu::C12: return DeviceGroup::Pic12C50x;
    case Submenu::C16x: return DeviceGroup::Pic16C62x;
    default: return DeviceGroup::Microwire93C;
  }
}

// Each entry keeps a pointer to the catalogue's own row, so the table has to stay in place for as
// long as the list is used.
std::vector<BatchDevice> build_devices() {
  std::vector<BatchDevice> out;
  for (const DeviceEntry& e : catalogue())
    out.push_back({command_line_name(e.name), &e, group_of(e)});
  // These two have no row: code that reads row must handle their groups first, as device_capacity
  // does.
  out.push_back({"16C84", nullptr, DeviceGroup::Pic16C84});
  out.push_back({"16F84", nullptr, DeviceGroup::Pic16F84});
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: toupper is undefined for negative values, which a char
  // outside ASCII can be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Edits (insert, delete, change, swap of neighbours) that turn a into b.
size_t edit_distance(const std::string& a, const std::string& b) {
  // d[i][j] is the cost of turning the first i characters of a into the first j of b. Row 0 and
  // column 0 stand for the empty prefix, which costs one edit a character.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of neighbours costs one edit instead of two changes: "2C764" against "27C64" gives
      // 1, taken from d[1][1] at i = j = 3.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

// Built on the first call and never changed afterwards, so the pointers find_device hands out stay
// valid for later callers.
std::span<const BatchDevice> batch_devices() {
  static const std::vector<BatchDevice> devices = build_devices();
  return devices;
}

// Without a blank, find gives npos and substr keeps the whole name. "AT29C010A (128)" becomes
// "AT29C010A".
std::string command_line_name(std::string_view device_name) {
  return std::string(device_name.substr(0, device_name.find(' ')));
}

const char* device_group_name(DeviceGroup group) {
  // There is no default case, so that a compiler can warn when a new group lacks a name; the empty
  // string is left for values outside the enum.
  switch (group) {
    case DeviceGroup::Eprom27C: return "Eprom27C";
    case DeviceGroup::I2cSmall: return "I2cSmall";
    case DeviceGroup::I2cLarge: return "I2cLarge";
    case DeviceGroup::Flash28F: return "Flash28F";
    case DeviceGroup::Flash29F: return "Flash29F";
    case DeviceGroup::Eeprom28C: return "Eeprom28C";
    case DeviceGroup::Eprom27: return "Eprom27";
    case DeviceGroup::FlashAT29C: return "FlashAT29C";
    case DeviceGroup::Microwire93C: return "Microwire93C";
    case DeviceGroup::Pic16C84: return "Pic16C84";
    case DeviceGroup::Pic16F84: return "Pic16F84";
    case DeviceGroup::Pic16C62x: return "Pic16C62x";
    case DeviceGroup::Pic12C50x: return "Pic12C50x";
  }
  return "";
}

bool device_is_pic(DeviceGroup group) {
  return group == DeviceGroup::Pic16C84 || group == DeviceGroup::Pic16F84 ||
         group == DeviceGroup::Pic16C62x || group == DeviceGroup::Pic12C50x;
}

uint32_t device_capacity(const BatchDevice& device) {
  // The 16C84 and 16F84 must be answered before the other cases, which read the row that these two
  // lack.
  switch (device.group) {
    case DeviceGroup::Pic16C84:
    case DeviceGroup::Pic16F84: return 1024;
    // The catalogue keeps one less than the 512 or 1024 words of the 12C50x.
    case DeviceGroup::Pic12C50x: return device.row->size + 1;
    default: return device.row->size;
  }
}

PicLayout device_pic_layout(const BatchDevice& device) {
  const bool eeprom = device.group == DeviceGroup::Pic16C84 || device.group == DeviceGroup::Pic16F84;
  return {device_capacity(device), device.group == DeviceGroup::Pic12C50x, eeprom};
}

// Exact matches come first, and the search for close names runs only when there are none. On
// return either device is set and error is empty, or device is nullptr and error says why.
DeviceMatch find_device(std::string_view typed) {
  const std::string want = upper(typed);
  DeviceMatch m;
  std::vector<const BatchDevice*> exact;
  for (const BatchDevice& d : batch_devices())
    if (upper(d.name) == want) exact.push_back(&d);
  if (exact.size() == 1) {
    m.device = exact.front();
    return m;
  }
  // Catalogue names that differ only after their first blank share one command-line name, and so
  // would end up here.
  if (exact.size() > 1) {
    for (const BatchDevice* d : exact) m.close.push_back(d->name);
    m.error = "device name '" + std::string(typed) + "' is ambiguous: " + joined(m.close);
    return m;
  }
  // Close: a few edits away, or one name holds the other.
  std::vector<std::pair<size_t, const BatchDevice*>> near;
  for (const BatchDevice& d : batch_devices()) {
    const std::string name = upper(d.name);
    const size_t distance = edit_distance(want, name);
    // One typed character would be held by far too many names, so containment counts from two
    // characters on.
    const bool holds = want.size() >= 2 && (name.find(want) != std::string::npos ||
                                            want.find(name) != std::string::npos);
    // Containment ranks as distance 0, ahead of a name one edit away, however long the rest of the
    // name is.
    if (distance <= kCloseDistance || holds) near.push_back({holds ? 0 : distance, &d});
  }
  // The stable sort leaves equally near names in catalogue order.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [distance, d] : near)
    if (m.close.size() < kMostCloseMatches) m.close.push_back(d->name);
  m.error = "unknown device '" + std::string(typed) + "'";
  m.error += m.close.empty() ? " (tarn devices lists them all)"
                             : "; close matches: " + joined(m.close);
  return m;
}
