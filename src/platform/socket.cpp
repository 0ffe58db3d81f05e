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
// It is saved the way a file should be: the chip's bytes, then whatever the file held
// beyond the chip's size, into a new file beside it with the old one's mode, renamed
// over it when complete. At start the program checks that this will work (the file is
// a regular file, it and its directory are writable) and refuses otherwise, rather
// than losing the run's work at the end. A file or directory without any write
// permission is taken as meant to stay unchanged, even by root.
class SocketFile {
 public:
  std::vector<uint8_t> loaded;  // the chip's contents after the load
  bool whole = false;           // the file held at least the chip's size
  bool saved = false;
  std::string protection_mark;  // FILE.protected, for a 28C: present while it is protected
  bool protected_at_load = false;

  SocketFile() = default;
  SocketFile(SocketFile&& o) noexcept { *this = std::move(o); }
  SocketFile& operator=(SocketFile&& o) noexcept {
    if (this != &o) {
      close();
      loaded = std::move(o.loaded);
      whole = o.whole;
      saved = o.saved;
      protection_mark = std::move(o.protection_mark);
      protected_at_load = o.protected_at_load;
      target_ = std::move(o.target_);
      fd_ = o.fd_;
      created_ = o.created_;
      o.fd_ = -1;
      o.created_ = false;
    }
    return *this;
  }
  ~SocketFile() { close(); }

  bool is_open() const { return fd_ >= 0; }

  // Opens (or creates, empty) and locks the file, and reads it. False, with the
  // message in error.
  bool open(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    close();
    if (!resolve(path, error)) return false;
    const std::string dir = directory_of(target_);
    fd_ = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0 && errno == ENOENT) {
      if (!check_directory(dir, path, error)) return false;
      fd_ = ::open(target_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      created_ = fd_ >= 0;
    }
    if (fd_ < 0) return fail(error, path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd_, &st) != 0) return fail(error, path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(error, path + " is not a regular file");
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 || (st.st_mode & 0222) == 0)
      return fail(error, path + " is read-only: the chip's contents could not be saved in it");
    if (!check_directory(dir, path, error)) {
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

  // Writes bytes (and the file's tail beyond them) beside the file, then over it.
  // False, with the message in error.
  bool save(const std::vector<uint8_t>& bytes, std::string& error) {
    const std::string message = "cannot save the socket file " + target_ + ": ";
    auto failed = [&](int errno_value) {
      error = message + std::strerror(errno_value);
      return false;
    };
    struct stat st {};
    if (fstat(fd_, &st) != 0) return failed(errno);
    std::vector<uint8_t> tail;
    if (static_cast<uint64_t>(st.st_size) > bytes.size()) {
      tail.resize(static_cast<size_t>(st.st_size) - bytes.size());
      const ssize_t n = pread(fd_, tail.data(), tail.size(), static_cast<off_t>(bytes.size()));
      if (n < 0) return failed(errno);
      tail.resize(static_cast<size_t>(n));
    }
    std::string temp = directory_of(target_) + "/." + base_of(target_) + ".XXXXXX";
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) return failed(errno);
    bool ok = write_all(out, bytes) && write_all(out, tail);
    ok = ok && fchmod(out, st.st_mode & 07777) == 0;
    if (ok && geteuid() == 0) (void)!fchown(out, st.st_uid, st.st_gid);
    ok = ok && fsync(out) == 0;
    const int write_errno = errno;
    ok = ::close(out) == 0 && ok;
    if (ok && std::rename(temp.c_str(), target_.c_str()) == 0) {
      error.clear();
      return true;
    }
    const int rename_errno = ok ? errno : write_errno;
    std::remove(temp.c_str());
    return failed(rename_errno);
  }

  // Unlocks; a file made at start and never saved goes again.
  void close() {
    if (fd_ < 0) return;
    if (created_ && !saved) ::unlink(target_.c_str());
    ::close(fd_);
    fd_ = -1;
    created_ = false;
  }

 private:
  static std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
  }
  static std::string base_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

  // The file a save replaces: a symbolic link is followed, so that the link stays.
  bool resolve(const std::string& path, std::string& error) {
    target_ = path;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) {
      error = path + ": the link leads nowhere (" + std::strerror(errno) + ")";
      return false;
    }
    target_ = real;
    std::free(real);
    return true;
  }

  // A new file can be made beside the target, as the save will make one.
  static bool check_directory(const std::string& dir, const std::string& path, std::string& error) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0 || (st.st_mode & 0222) == 0) {
      error = "the directory of " + path + " is read-only: the chip's contents could not be saved";
      return false;
    }
    std::string probe = dir + "/.tarn-probe.XXXXXX";
    const int fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
      error = "cannot create files beside " + path + ": " + std::strerror(errno);
      return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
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

  static bool write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  std::string target_;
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
  if (on) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 && ::close(fd) == 0) return true;
  } else if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
    return true;
  }
  error = "cannot " + std::string(on ? "create " : "remove ") + path + ": " + std::strerror(errno);
  return false;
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

bool socket_fix(std::string_view socket_arg, std::string& error) {
  auto failed = [&](std::string message) {
    error = std::move(message);
    return false;
  };
  if (!g_board) return failed("--socket needs the simulated board (--port=sim)");
  const size_t colon = socket_arg.find(':');
  const std::string typed(socket_arg.substr(0, colon));
  const std::string file = colon == std::string_view::npos ? "" : std::string(socket_arg.substr(colon + 1));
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
    kept.whole = bytes.size() >= kept.loaded.size();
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
  // Nothing changed and the file holds the chip already: the file stays as it is.
  g_file.saved = (bytes == g_file.loaded && g_file.whole) || g_file.save(bytes, error);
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
