// Writes the port and the programming options to "tarnset.dat" in the current
// directory: seven lines of a key, "= " and a number, the last one the layout tag 85.
#include "app/settings.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/pit.h"
#include "platform/terminal.h"
#include "shell/state.h"

void settings_write() {
  std::FILE* file = std::fopen("tarnset.dat", "w");
  if (file == nullptr) {
    // Straight onto the screen at the cursor, no window: the program is on its way out.
    platform::con_puts("unable to open file tarnset.dat");
    platform::presenter().flush();
    pit_stop();
    platform::sleep_ms(3000);
    pit_start(0xB0);
    return;
  }
  std::fprintf(file, "port= %X\n", ps.port_data_addr);
  std::fprintf(file, "burn= %d\n", ps.burn_time);
  std::fprintf(file, "express= %d\n", ps.express);
  std::fprintf(file, "fast= %d\n", 0);
  std::fprintf(file, "e8751= %d\n", 0);
  std::fprintf(file, "c89= %d\n", 0);
  std::fprintf(file, "check_code= %d\n", 85);
  std::fclose(file);
}
