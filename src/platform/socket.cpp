// The socket of the simulated board. By default it follows the Device menu: each
// device type gets its own chip the first time it is selected (fresh, erased) and
// keeps it for the run, so what was programmed is still there when the type is chosen
// again. With --socket=TYPE[:FILE] one chip stays in the socket whatever is selected,
// its contents kept in FILE. The type is a catalogue name, in any case, or its first
// word ("AT29C010A" for "AT29C010A (128)").
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/file_writer.h"
#include "platform/sim_port.h"
#include "platform/socket.h"
#include "sim/chip.h"
#include "sim/eeprom28.h"
#include "sim/wiring.h"

namespace platform {

namespace {

// The file of --socket=TYPE:FILE, locked for the run so that a second Tarn cannot
// load it, change nothing and write it back over the first one's work.
//
// It is opened (or created, empty) through the file writer's checks, and saved through
// the writer: the chip's bytes, then whatever the file held beyond the chip's size. At
// start the program checks that the save will work (a regular file it may write, in a
// folder that takes the new file) and refuses otherwise, rather than losing the run's
// work at the end. A file or folder without any write permission is taken as meant to
// stay unchanged, even by root.
class SocketFile {
 public:
  std::vector<uint8_t> loaded;  // the chip's contents after the load
  bool saved = false;
  std::string protection_mark;  // FILE.protected, for a 28C: present while it is protected
  bool protected_at_load = false;

  SocketFile() = default;
  SocketFile(SocketFile&& o) noexcept { *this = std::move(o); }
  SocketFile& operator=(SocketFile&& o) noexcept {
    if (this != &o) {
      close();
      loaded = std::move(o.loaded);
      saved = o.saved;
      protection_mark = std::move(o.protection_mark);
      protected_at_load = o.protected_at_load;
      path_ = std::move(o.path_);
      fd_ = o.fd_;
      created_ = o.created_;
      o.fd_ = -1;
      o.created_ = false;
    }
    return *this;
  }
  ~SocketFile() { close(); }

  bool is_open() const { return fd_ >= 0; }
  bool created() const { return created_; }

  // Opens (or creates, empty) and locks the file, and reads it. False, with the
  // message in error.
  bool open(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    close();
    path_ = path;
    WriteResult opened;
    fd_ = open_in_place(path, InPlace::Keep, created_, opened);
    if (fd_ < 0) {
      error = opened.message;
      return false;
    }
    if (!check_directory(path, error)) {
      close();
      return false;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return fail(error, path + " is in use by another Tarn");
      return fail(error, path + ": cannot lock: " + std::strerror(errno));
    }
    if (!read_all(bytes)) return fail(error, path + ": " + std::strerror(errno));
    error.clear();
    return true;
  }

  // Writes bytes and the file's tail beyond them through the writer. False, with the
  // message in error.
  bool save(const std::vector<uint8_t>& bytes, std::string& error) {
    auto failed = [&](int errno_value) {
      error = "cannot save the socket file " + path_ + ": " + std::strerror(errno_value);
      return false;
    };
    struct stat st {};
    if (fstat(fd_, &st) != 0) return failed(errno);
    std::string content(bytes.begin(), bytes.end());
    if (static_cast<uint64_t>(st.st_size) > bytes.size()) {
      std::string tail(static_cast<size_t>(st.st_size) - bytes.size(), '\0');
      const ssize_t n = pread(fd_, tail.data(), tail.size(), static_cast<off_t>(bytes.size()));
      if (n < 0) return failed(errno);
      content.append(tail.data(), static_cast<size_t>(n));
    }
    const WriteResult written = write_file(path_, content);
    if (!written.ok()) {
      error = "cannot save the socket file: " + written.message;
      return false;
    }
    error.clear();
    return true;
  }

  // Unlocks; a file made at start and never saved goes again.
  void close() {
    if (fd_ < 0) return;
    if (created_ && !saved) remove_created(path_, fd_);
    ::close(fd_);
    fd_ = -1;
    created_ = false;
  }

 private:
  // The folder of the file takes the new file the save makes beside it. A folder
  // without any write permission is refused even where the file could be written in
  // place: the chip's contents are then kept whole or not at all.
  static bool check_directory(const std::string& path, std::string& error) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    std::string dir = real;
    std::free(real);
    dir = dir.substr(0, dir.rfind('/'));
    if (dir.empty()) dir = "/";
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0 || (st.st_mode & 0222) == 0) {
      error = "the directory of " + path + " is read-only: the chip's contents could not be saved";
      return false;
    }
    return true;
  }

  // Closes the file (a file made at start goes again) and fails with the message.
  bool fail(std::string& error, std::string message) {
    close();
    error = std::move(message);
    return false;
  }

  bool read_all(std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
  }

  std::string path_;
  int fd_ = -1;
  bool created_ = false;
};

// The software data protection of a 28C in the socket is kept beside its file, as the
// chip keeps it over a power-down: FILE.protected exists while the chip is protected.
sim::Eeprom28* protectable(sim::Chip* chip) { return dynamic_cast<sim::Eeprom28*>(chip); }

bool mark_exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Creates (empty) or removes the mark. The one place the mark is written.
bool write_protection_mark(const std::string& path, bool on, std::string& error) {
  const platform::WriteResult r = on ? platform::write_file(path, "") : platform::remove_file(path);
  if (!r.ok()) error = r.message;
  return r.ok();
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

sim::Board* g_board = nullptr;
std::map<std::string, std::unique_ptr<sim::Chip>, std::less<>> g_kept;  // chips out of the socket
std::string g_current;  // the device whose chip is in the socket
bool g_fixed = false;
SocketFile g_file;

// Takes the chip in the socket out and keeps it under its device name.
void put_away() {
  if (!g_board) return;
  auto chip = g_board->remove();
  if (chip && !g_current.empty()) g_kept[g_current] = std::move(chip);
  g_current.clear();
}

}  // namespace

sim::Board* sim_board() { return g_board; }

void socket_reset() {
  g_kept.clear();
  g_current.clear();
  g_fixed = false;
  g_file = SocketFile{};
}

void socket_attach(sim::Board* board) {
  socket_reset();
  g_board = board;
}

void socket_select(std::string_view device_name) {
  if (!g_board || g_fixed) return;
  if (device_name == g_current && g_board->chip()) return;
  put_away();
  std::unique_ptr<sim::Chip> chip;
  if (auto it = g_kept.find(device_name); it != g_kept.end()) {
    chip = std::move(it->second);
    g_kept.erase(it);
  } else {
    chip = sim::make_chip(device_name);
  }
  g_current = std::string(device_name);
  g_board->insert(std::move(chip), sim::wiring_for(device_name));
}

void socket_insert(std::string_view device_name, std::unique_ptr<sim::Chip> chip) {
  if (!g_board) return;
  put_away();
  if (auto it = g_kept.find(device_name); it != g_kept.end()) g_kept.erase(it);
  g_current = std::string(device_name);
  g_board->insert(std::move(chip), sim::wiring_for(device_name));
}

std::string socket_type(std::string_view typed) {
  for (const sim::Wiring& w : sim::wiring_table()) {
    if (w.kind == sim::SocketKind::None) continue;
    const std::string_view name = w.device;
    if (same_name(typed, name) || same_name(typed, name.substr(0, name.find(' '))))
      return std::string(name);
  }
  return "";
}

std::string socket_type_list() {
  std::string list;
  for (const sim::Wiring& w : sim::wiring_table()) {
    if (w.kind == sim::SocketKind::None) continue;
    const std::string_view name = w.device;
    if (!list.empty()) list += ", ";
    list += name.substr(0, name.find(' '));
  }
  return list;
}

std::string socket_file_of(std::string_view value) {
  const size_t colon = value.find(':');
  return colon == std::string_view::npos ? "" : std::string(value.substr(colon + 1));
}

bool socket_fix(std::string_view socket_arg, std::string& error) {
  auto failed = [&](std::string message) {
    error = std::move(message);
    return false;
  };
  if (!g_board) return failed("--socket needs the simulated board (--port=sim)");
  const std::string typed(socket_arg.substr(0, socket_arg.find(':')));
  const std::string file = socket_file_of(socket_arg);
  const std::string type = socket_type(typed);
  if (type.empty()) return failed("--socket: unknown device type \"" + typed + "\"");
  auto chip = sim::make_chip(type);
  if (!chip) return failed("--socket: no simulated chip of type \"" + type + "\"");
  SocketFile kept;
  if (!file.empty()) {
    std::vector<uint8_t> bytes;
    if (!kept.open(file, bytes, error)) return failed("--socket: " + error);
    if (!bytes.empty()) chip->load_contents(bytes);
    kept.loaded = chip->contents();
    if (sim::Eeprom28* c = protectable(chip.get())) {
      kept.protection_mark = file + ".protected";
      kept.protected_at_load = c->protection = mark_exists(kept.protection_mark);
    }
  }
  put_away();
  g_board->insert(std::move(chip), sim::wiring_for(type));
  g_current = type;
  g_fixed = true;
  g_file = std::move(kept);
  error.clear();
  return true;
}

bool socket_save(std::string& error) {
  error.clear();
  if (!g_fixed || !g_file.is_open() || !g_board || !g_board->chip()) return true;
  const std::vector<uint8_t> bytes = g_board->chip()->contents();
  // Written back only when the chip's contents changed: a read, a blank check or a
  // compare leaves the file as it was, also one shorter than the chip. A file made at
  // start takes the chip in any case.
  g_file.saved = (bytes == g_file.loaded && !g_file.created()) || g_file.save(bytes, error);
  if (sim::Eeprom28* c = protectable(g_board->chip()); c && g_file.saved && !g_file.protection_mark.empty()) {
    (void)c->busy(g_board->now());  // a write cycle that ended by now has taken effect
    if (c->protection != g_file.protected_at_load)
      g_file.saved = write_protection_mark(g_file.protection_mark, c->protection, error);
  }
  g_file.close();
  return g_file.saved;
}

void socket_discard() { g_file.close(); }

}  // namespace platform
