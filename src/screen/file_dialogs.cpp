/*
 * Runs the file pick lists, the file-name prompt, the message box and the paged listing on top of
 * the window and menu code. The hex and binary lists are each scanned at their first pick and then
 * kept until file_dialogs_reset, so a file added in between is not listed. A listed name is held
 * in two forms, one to show and one to return to the caller. The name prompt writes into
 * info_window, which name_dialog_open opens and name_dialog_close closes.
 */
#include "core/file_dialogs.h"

#include "core/front.h"
#include "platform/codepage.h"
#include "platform/dir.h"
#include "screen/dialog.h"
#include "screen/windows.h"
#include "ui/input_line.h"
#include "ui/pick_menu.h"

namespace {

constexpr int kMaxListedFiles = 20;
constexpr int kNameCells = 11;  // cells of the file-name field
constexpr int16_t kListColumn = 22;
// The widest name a list shows: its pick menu (item plus four frame and margin
// columns) must fit between column 22 and the right edge of the screen.
constexpr size_t kLongestListedName = 80 - kListColumn + 1 - 4;
const char* const kBlankSlot = "             ";  // 13 blanks: the slot of an empty list

struct FileList {
  std::string names[kMaxListedFiles];  // as the file system has them (UTF-8)
  std::string shown[kMaxListedFiles];  // as the screen shows them (code page 437)
  const char* items[kMaxListedFiles + 1] = {};
  int count = 0;
  bool built = false;
  PickMenu file_pick_menu;
};

FileList hex_file_list;
FileList bin_file_list;
std::string file_name_text;

FileList& list_of(FileListKind kind) {
  return kind == FileListKind::Hex ? hex_file_list : bin_file_list;
}

void file_list_build(FileList& list, const char* extension, const char* title) {
  list.count = 0;
  for (const std::string& name : platform::list_files(extension)) {
    if (list.count == kMaxListedFiles) break;
    std::string shown = platform::name_to_cp437(name);
    // Code page 437 has one byte per character, so size() counts cells: 80 - 22 + 1 - 4 = 55. A
    // name of 56 is skipped and uses up none of the 20 places.
    if (shown.size() > kLongestListedName) continue;
    list.shown[list.count] = std::move(shown);
    list.names[list.count++] = name;
  }
  // The menu gets one blank item, so choosing it returns the 13 blanks, while a choice out of
  // range returns "".
  if (list.count == 0) {
    list.names[0] = list.shown[0] = kBlankSlot;
    list.count = 1;
  }
  // The items point into the strings of shown, so they are set only once those are final.
  for (int i = 0; i < list.count; ++i) list.items[i] = list.shown[i].c_str();
  list.items[list.count] = nullptr;
  pick_define(list.file_pick_menu, title, make_attr(14, 3), make_attr(1, 3), make_attr(15, 5),
              make_attr(15, 1), make_attr(7, 5), 0x63, 2, list.items, 0);
  list.built = true;
}

}  // namespace

std::string file_list_pick(FileListKind kind, const char* extension, const char* title,
                           int16_t top) {
  FileList& list = list_of(kind);
  // The extension and title count only when the list is built.
  if (!list.built) file_list_build(list, extension, title);
  pick_open(list.file_pick_menu, kListColumn, top);
  int16_t choice = pick_run(list.file_pick_menu);
  pick_close(list.file_pick_menu);
  if (choice < 1 || choice > list.count) return "";
  return list.names[choice - 1];
}

void message_box(const char* title, const char* text, int16_t width) {
  Window w;
  dialog_open(w, 17, 3, width, 3, title, 4);
  win_clear(w);
  win_printf(w, "%s", text);
  front().wait_key(Wait::Dialog);
  win_close(w);
}

void name_dialog_open() { dialog_open(info_window, 17, 5, 25, 3, nullptr, 0); }

void name_dialog_close() {
  win_close(info_window);
  file_name_text.clear();
}

bool file_name_prompt(const char* extension, std::string& name) {
  file_name_text.clear();
  win_clear(info_window);
  win_printf(info_window, "filename:");
  char text[kNameCells + 1] = {};
  int16_t result = -1;  // a field that cannot be shown counts as Esc
  input_line(info_window, kNameCells, text, result);
  // On Esc the caller's name stays unchanged.
  if (result == -1) return false;
  file_name_text = text;
  file_name_text += extension;
  name = platform::cp437_to_utf8(file_name_text);  // typed on the screen, named in UTF-8
  return true;
}

// With extent 40, line_bytes 16 and 2 lines per page, the pages start at 0 and 32, and the second
// has one line. An extent of 0 still waits for a key. line_bytes must not be 0, or the inner loop
// never ends.
void page_view(const char* title, uint32_t extent, uint32_t line_bytes, uint32_t lines_per_page,
               std::string (*line)(uint32_t address)) {
  const uint32_t page_bytes = lines_per_page * line_bytes;
  Window w;
  dialog_open(w, 1, 1, 80, 25, title, 0, dialog_title_attr(), 2);
  uint32_t page = 0;
  do {
    for (uint32_t a = page; a < page + page_bytes && a < extent; a += line_bytes)
      win_printf(w, "%s", line(a).c_str());
    if ((read_key() & 0xFF) == 27) break;
    page += page_bytes;
  } while (page < extent);
  win_close(w);
}

void file_dialogs_reset() {
  hex_file_list = FileList{};
  bin_file_list = FileList{};
  file_name_text.clear();
}
