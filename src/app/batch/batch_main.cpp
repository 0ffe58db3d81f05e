#include "app/batch/batch_main.h"

#include <cstdio>
#include <string>

#include "app/batch/device_lookup.h"
#include "app/batch/listing.h"
#include "app/cli.h"

namespace {

int usage_error(const std::string& message) {
  std::fprintf(stderr, "tarn: %s\n", message.c_str());
  return kExitUsage;
}

int list_devices(const BatchRequest& r) {
  const std::string pattern = r.words.empty() ? "" : r.words[0];
  const std::string listing = devices_listing(pattern);
  if (listing.empty()) return usage_error("no device fits '" + pattern + "' (tarn devices lists them all)");
  std::fputs(listing.c_str(), stdout);
  return 0;
}

int show_info(const BatchRequest& r) {
  const DeviceMatch m = find_device(r.device());
  if (m.device == nullptr) return usage_error(m.error);
  std::fputs(device_info(*m.device).c_str(), stdout);
  return 0;
}

}  // namespace

int batch_main(const CommandLine& cl) {
  const BatchRequest& r = cl.batch;
  switch (r.command) {
    case Command::Devices:
      return list_devices(r);
    case Command::Info:
      return show_info(r);
    case Command::Check:
    case Command::Read:
    case Command::Write:
    case Command::Verify:
    case Command::Blank:
    case Command::Erase:
    case Command::Id:
      break;
  }
  return usage_error(std::string("the command '") + command_info(r.command).name +
                     "' is not available in this build");
}
