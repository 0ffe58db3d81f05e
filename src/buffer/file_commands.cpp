// The file commands' shared steps (the load from a list, the error boxes, the save
// dialog) and the helpers of the record loads (the line reader, the byte store, the
// end of a load). The record fields themselves are read in records.cpp.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "buffer/buffer.h"
#include "buffer/file_common.h"
#include "buffer/file_io.h"
#include "buffer/files.h"
#include "buffer/pic_config.h"
#include "buffer/pic_image.h"
#include "core/routine.h"
#include "core/state.h"
#include "platform/codepage.h"
#include "platform/file_writer.h"

uint32_t hex_high_water = 0;

void file_load_command(FileListKind list, const char* extension, const char* title, int16_t top,
                       uint16_t (*load)(FILE* file, const char* name)) {
  std::string name = file_list_pick(list, extension, title, top);
  if (name.empty()) return;
  FILE* file = nullptr;
  switch (load_open(name, file)) {
    case LoadOpen::Failed:
      return;
    case LoadOpen::NotRegular:
      // A name the list showed that is now a directory, FIFO or device: nothing of
      // it is loaded and nothing changes.
      file_failure(" Not a regular file");
      return;
    case LoadOpen::Opened:
      break;
  }
  load(file, platform::name_to_cp437(name).c_str());  // the name goes on the screen
  std::fclose(file);
}

bool record_lines_accepted(FILE* file, uint16_t (*parse)(const char* line)) {
  char line[kLineBufferSize];
  while (read_record_line(file, line))
    if (!parse(line)) return false;
  return !file_read_failed(file);
}

bool file_read_failed(FILE* file) {
  if (!std::ferror(file)) return false;
  file_failure(" Error reading file", errno);
  return true;
}

void record_load_finish(const char* name) {
  ps.work_addr = hex_high_water;
  hex_high_water = 0;
  ps.buffer_state_text = name;
  status_refresh();
}

void file_failure(const char* what, int error) {
  std::string message = what;
  if (error != 0) message += std::string(": ") + std::strerror(error);
  // Wide enough for the text, within the screen from column 17.
  const int16_t width =
      static_cast<int16_t>(std::clamp<size_t>(message.size() + 3, kReadErrorWidth, 64));
  routine_beep();
  hex_error(message.c_str(), width);
}

void hex_error(const char* message, int16_t width) { message_box("ERROR", message, width); }

void save_dialog(const char* extension, bool beep_on_failure, void (*write_image)(FILE* file)) {
  name_dialog_open();
  std::string name;
  while (file_name_prompt(extension, name)) {
    // The trace and the --socket file are the board's: a save there would be
    // overwritten by it, or would overwrite the trace being written.
    if (const std::string role = platform::held_file_role(name); !role.empty()) {
      file_failure((" " + name + " is " + role + ": not saved").c_str(), 0);
      continue;
    }
    SaveFile save;
    if (save_begin(name, save) == 0) {
      write_image(save.file);
      if (int error = save_finish(save)) file_failure(" Error writing file", error);
      break;
    }
    if (beep_on_failure) routine_beep();
  }
  name_dialog_close();
}

void record_store_byte(uint32_t address, uint8_t byte) {
  if (address >= ps.device_size) return;
  buffer_put_byte(address, byte);
  if (address + 1 > hex_high_water) hex_high_water = address + 1;
}

void pic_show_loaded_config() {
  ps.pic_config = pic_image[kPicConfigIndex];
  if (ps.pic12c50x == 1)
    pic12_show_config();
  else
    pic_show_config();
}

uint16_t read_record_line(FILE* file, char* line) {
  int n = 0;
  int c;
  while ((c = std::getc(file)) != EOF) {
    if (c == '\n') break;
    if (c == '\r') {
      int next = std::getc(file);
      if (next != '\n' && next != EOF) std::ungetc(next, file);
      break;
    }
    if (n == kLineBufferSize - 1) {
      std::ungetc(c, file);
      break;
    }
    line[n++] = static_cast<char>(c);
  }
  line[n] = '\0';
  return c != EOF || n > 0;
}

void files_reset() {
  file_dialogs_reset();
  hex_high_water = 0;
}
