// Writes the port and the programming options to "tarnset.dat" in the current
// directory: seven lines of a key, "= " and a number, the last one the layout tag 85.
// The file goes through the program's file writer: a write that fails in any way
// (not only the open) is reported as a file that could not be opened, and leaves the
// old file as it was.
#include "app/settings.h"

#include <cstdio>
#include <string>

#include "core/state.h"
#include "platform/console.h"
#include "platform/file_writer.h"
#include "platform/pit.h"
#include "platform/presenter.h"

namespace {

std::string settings_text() {
  char text[256];
  std::snprintf(text, sizeof text,
                "port= %X\nburn= %d\nexpress= %d\nfast= %d\ne8751= %d\nc89= %d\ncheck_code= %d\n",
                ps.port_data_addr, ps.burn_time, ps.express, 0, 0, 0, 85);
  return text;
}

}  // namespace

void settings_write() {
  if (platform::write_file("tarnset.dat", settings_text()).ok()) return;
  // Straight onto the screen at the cursor, no window: the program is on its way out.
  platform::con_puts("unable to open file tarnset.dat");
  platform::presenter().flush();
  pit_stop();
  platform::sleep_ms(3000);
  pit_start(0xB0);
}
