// The file lists, the error box, the name prompt and the line reader of the file
// commands.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/state.h"
#include "app/status_panel.h"
#include "buffer/buffer.h"
#include "buffer/file_common.h"
#include "buffer/file_io.h"
#include "buffer/files.h"
#include "chips/serial/serial.h"
#include "platform/codepage.h"
#include "platform/dir.h"
#include "platform/pit.h"
#include "ui/input_line.h"

// Loads run from a pick list built on first use, through an opened regular file, to a callback
// that parses it; record loads read line by line and track the highest address stored in
// hex_high_water, which becomes ps.work_addr at the end. Saves loop on a name prompt until a file
// can be begun or the user gives up. Failures end in one error box that waits for a key. The
// high-water mark is shared with the record parsers and has to be zero when a load starts.
FileList hex_file_list;
FileList bin_file_list;
Window hex_error_box;
uint32_t hex_high_water = 0;

namespace {

constexpr int16_t kListColumn = 22;
// The widest name a list shows: its pick menu (item plus four frame and margin
// columns) must fit between column 22 and the right edge of the screen.
constexpr size_t kLongestListedName = 80 - kListColumn + 1 - 4;
const char* const kBlankSlot = "             ";  // 13 blanks: the slot of an empty list

std::string file_name_text;

// The speaker and the delay timer share channel 2 of the interval timer.
void timer_beep() {
  pit_stop();
  beep();
  pit_start(0xB0);
}

void file_list_build(FileList& list, const char* extension, const char* title) {
  list.count = 0;
  for (const std::string& name : platform::list_files(extension)) {
    if (list.count == kMaxListedFiles) break;
    std::string shown = platform::name_to_cp437(name);
    // The length is checked after conversion, since the menu's width depends on the shown text and
    // not on the UTF-8 name.
    if (shown.size() > kLongestListedName) continue;
    list.shown[list.count] = std::move(shown);
    list.names[list.count++] = name;
  }
  // An empty list still gets one row, so the menu has something to show; picking it returns the
  // blanks as a name.
  if (list.count == 0) {
    list.names[0] = list.shown[0] = kBlankSlot;
    list.count = 1;
  }
  // The menu gets bare pointers into shown, so they are taken only once every string is in place,
  // and shown must not change while the menu is in use.
  for (int i = 0; i < list.count; ++i) list.items[i] = list.shown[i].c_str();
  list.items[list.count] = nullptr;
  pick_define(list.file_pick_menu, title, make_attr(14, 3), make_attr(1, 3), make_attr(15, 5),
              make_attr(15, 1), make_attr(7, 5), 0x63, 2, list.items, 0);
  list.built = true;
}

}  // namespace

std::string file_list_pick(FileList& list, const char* extension, const char* title,
                           int16_t top) {
  if (!list.built) file_list_build(list, extension, title);
  pick_open(list.file_pick_menu, kListColumn, top);
  int16_t choice = pick_run(list.file_pick_menu);
  pick_close(list.file_pick_menu);
  // Choices count from 1: choice 3 gives names[2], and a value outside 1 to count gives the empty
  // name that callers take as no choice.
  if (choice < 1 || choice > list.count) return "";
  return list.names[choice - 1];
}

void file_load_command(FileList& list, const char* extension, const char* title, int16_t top,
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
  // The callback's result is not needed, as loads report their own errors; the file is closed
  // here, so the callback must not close it.
  load(file, platform::name_to_cp437(name).c_str());  // the name goes on the screen
  std::fclose(file);
}

bool record_lines_accepted(FILE* file, uint16_t (*parse)(const char* line)) {
  char line[kLineBufferSize];
  while (read_record_line(file, line))
    if (!parse(line)) return false;
  // The line reader ends the same way at the end of the file and on a read error, so the stream is
  // asked which it was.
  return !file_read_failed(file);
}

bool file_read_failed(FILE* file) {
  if (!std::ferror(file)) return false;
  file_failure(" Error reading file", errno);
  return true;
}

void record_load_finish(const char* name) {
  // The mark is one past the highest address stored: bytes at 0x100 to 0x10F give 0x110. It must
  // be copied before it is cleared.
  ps.work_addr = hex_high_water;
  hex_high_water = 0;
  ps.buffer_state_text = name;
  status_redraw();
}

void file_failure(const char* what, int error) {
  std::string message = what;
  if (error != 0) message += std::string(": ") + std::strerror(error);
  // Wide enough for the text, within the screen from column 17.
  const int16_t width =
      static_cast<int16_t>(std::clamp<size_t>(message.size() + 3, kReadErrorWidth, 64));
  timer_beep();
  hex_error(message.c_str(), width);
}

void hex_error(const char* message, int16_t width) {
  win_open(hex_error_box, 17, 3, width, 3, "ERROR", make_attr(15, 9), make_attr(4, 7),
           make_attr(3, 1), 1);
  win_clear(hex_error_box);
  win_printf(hex_error_box, "%s", message);
  read_key();
  win_close(hex_error_box);
}

bool file_name_prompt(Window& w, const char* extension, std::string& name) {
  file_name_text.clear();
  win_clear(w);
  win_printf(w, "filename:");
  char text[kNameCells + 1] = {};
  int16_t result = -1;  // a field that cannot be shown counts as Esc
  input_line(w, kNameCells, text, result);
  if (result == -1) return false;
  file_name_text = text;
  file_name_text += extension;
  name = platform::cp437_to_utf8(file_name_text);  // typed on the screen, named in UTF-8
  return true;
}

void save_dialog(const char* extension, bool beep_on_failure, void (*write_image)(FILE* file)) {
  win_open(info_window, 17, 5, 25, 3, nullptr, make_attr(15, 9), make_attr(0, 7), make_attr(3, 1),
           1);
  std::string name;
  // A name that cannot be begun brings the prompt back, while a failure after writing has started
  // is reported and ends the dialog.
  while (file_name_prompt(info_window, extension, name)) {
    SaveFile save;
    if (save_begin(name, save) == 0) {
      write_image(save.file);
      if (int error = save_finish(save)) file_failure(" Error writing file", error);
      break;
    }
    if (beep_on_failure) timer_beep();
  }
  win_close(info_window);
  file_name_text.clear();
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Moves text on by two only on success: "3F" gives 3 << 4 | 15 = 0x3F. The second character is not
// read when the first is no digit, so a string's end is not passed.
bool read_hex_byte(const char*& text, uint8_t& value) {
  int high = hex_digit(text[0]);
  if (high < 0) return false;
  int low = hex_digit(text[1]);
  if (low < 0) return false;
  value = static_cast<uint8_t>(high << 4 | low);
  text += 2;
  return true;
}

void record_store_byte(uint32_t address, uint8_t byte) {
  // Bytes beyond the device are dropped without an error and do not raise the mark.
  if (address >= ps.device_size) return;
  buffer_put_byte(address, byte);
  if (address + 1 > hex_high_water) hex_high_water = address + 1;
}

void pic_show_loaded_config() {
  ps.pic_config = pic_image[0x2007];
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
    // Tested after the line ends, so a line of exactly the longest length does not leave an empty
    // line behind it.
    if (n == kLineBufferSize - 1) {
      std::ungetc(c, file);
      break;
    }
    line[n++] = static_cast<char>(c);
  }
  line[n] = '\0';
  // A last line without a line end still counts, and so does an empty line; only EOF with nothing
  // read returns 0.
  return c != EOF || n > 0;
}

void files_reset() {
  hex_file_list = FileList{};
  bin_file_list = FileList{};
  hex_error_box = Window{};
  hex_high_water = 0;
  file_name_text.clear();
}
