// The devices as the command line names them: every catalogue row by its device name
// without the sector-size suffix of the AT29C rows ("AT29C010A"), and the two PICs the
// Device menu selects directly (16C84, 16F84). A name is matched without regard to
// case; a name that fits none (or more than one) gives an error listing the close
// matches.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "buffer/image_file.h"

// What a device is, as far as the routing of the chip actions and the file layout go:
// the eight families, and the PIC and Microwire parts that are selected by mode flags.
enum class DeviceGroup : uint8_t {
  Eprom27C,
  I2cSmall,
  I2cLarge,
  Flash28F,
  Flash29F,
  Eeprom28C,
  Eprom27,
  FlashAT29C,
  Microwire93C,
  Pic16C84,
  Pic16F84,
  Pic16C62x,
  Pic12C50x,
};

struct BatchDevice {
  std::string name;         // the command-line name
  const DeviceEntry* row;   // the catalogue row; nullptr for 16C84 and 16F84
  DeviceGroup group;
};

// Every device, in catalogue order, then 16C84 and 16F84.
std::span<const BatchDevice> batch_devices();

// The command-line name of a catalogue device name: the name up to its first blank.
std::string command_line_name(std::string_view device_name);

const char* device_group_name(DeviceGroup group);  // "Eprom27C", ..., "Pic12C50x"
bool device_is_pic(DeviceGroup group);

// Bytes of a parallel device; program words of a PIC (512, 1024 or 2048).
uint32_t device_capacity(const BatchDevice& device);
// The file layout of a PIC's image (meaningful only where device_is_pic).
PicLayout device_pic_layout(const BatchDevice& device);

struct DeviceMatch {
  const BatchDevice* device = nullptr;  // the one device the name fits
  std::string error;                    // else what is wrong, with the close matches
  std::vector<std::string> close;       // the close matches (command-line names)
};
DeviceMatch find_device(std::string_view typed);
