#include "buffer/file_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on a path

// Clears O_NONBLOCK on a descriptor opened with it, so that reads and writes wait as
// they would on a file opened the plain way.
bool make_blocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The directory part of a path with its final "/", or "" for a name in the current
// directory.
std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the symbolic links from name to the path they lead to, which need not exist
// yet (a link to a file still to be created). 0 or the errno value of the failure.
int resolve_links(const std::string& name, std::string& path) {
  path = name;
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (n == 0 || static_cast<size_t>(n) == link.size()) return ENAMETOOLONG;
    link.resize(static_cast<size_t>(n));
    path = link[0] == '/' ? link : directory_of(path) + link;
  }
  return ELOOP;
}

// write(2) with SIGPIPE held back: a FIFO whose reader has gone fails the save with
// EPIPE instead of ending the program. A SIGPIPE that was pending before stays pending.
ssize_t write_without_sigpipe(int fd, const char* data, size_t size) {
  sigset_t pipe_only, old_mask, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  ssize_t n = ::write(fd, data, size);
  int error = errno;
  if (n < 0 && error == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = error;
  return n;
}

// The stream over a save's descriptor: every write goes to write(2) whole, and the
// first failure is kept with its errno value, which the stdio error flag alone loses.
ssize_t save_write(void* cookie, const char* data, size_t size) {
  SaveFile& save = *static_cast<SaveFile*>(cookie);
  size_t done = 0;
  while (done < size) {
    ssize_t n = save.temp.empty() ? write_without_sigpipe(save.fd, data + done, size - done)
                                  : ::write(save.fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (save.error == 0) save.error = n < 0 ? errno : EIO;
    errno = save.error;
    return 0;  // the stream sets its error flag
  }
  return static_cast<ssize_t>(size);
}

int save_close(void* cookie) {
  SaveFile& save = *static_cast<SaveFile*>(cookie);
  int result = ::close(save.fd);
  if (result != 0 && save.error == 0) save.error = errno;
  save.fd = -1;
  return result;
}

bool open_stream(SaveFile& save) {
  save.file = fopencookie(&save, "w", cookie_io_functions_t{nullptr, save_write, nullptr, save_close});
  return save.file != nullptr;
}

// The permissions a new file gets from the process's umask, as open(2) would give.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int begin_direct(SaveFile& save) {
  // O_NONBLOCK: a FIFO without a reader is refused (ENXIO) instead of hanging.
  int fd = open(save.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || !make_blocking(fd)) {
    // Replaced by a regular file since it was looked at: that one is not written
    // in place.
    int error = S_ISREG(st.st_mode) ? EAGAIN : errno;
    ::close(fd);
    return error;
  }
  save.fd = fd;
  return 0;
}

int begin_beside(SaveFile& save, const struct stat* existing) {
  // Replacing a file through its directory would get past a file the user may not
  // write: such a file is refused as an open for writing would refuse it.
  if (existing && access(save.target.c_str(), W_OK) != 0) return errno;
  std::string base = save.target.substr(directory_of(save.target).size());
  std::string temp = directory_of(save.target) + "." + base + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  if (existing) {
    // Owner and group where the user may keep them; the mode in any case (after the
    // owner, which may clear the set-id bits).
    (void)fchown(fd, existing->st_uid, existing->st_gid);
    (void)fchmod(fd, existing->st_mode & 07777);
  } else {
    (void)fchmod(fd, new_file_mode());
  }
  save.fd = fd;
  save.temp = temp;
  return 0;
}

void sync_directory(const std::string& path) {
  std::string dir = directory_of(path);
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  ::close(fd);
}

}  // namespace

LoadOpen load_open(const std::string& name, FILE*& file) {
  file = nullptr;
  // O_NONBLOCK: opening a FIFO does not wait for a writer. The type is checked on the
  // descriptor, not on the name, so nothing can be swapped in between.
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LoadOpen::Failed;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return LoadOpen::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return LoadOpen::NotRegular;
  }
  if (!make_blocking(fd) || !(file = fdopen(fd, "r"))) {
    ::close(fd);
    return LoadOpen::Failed;
  }
  return LoadOpen::Opened;
}

int save_begin(const std::string& name, SaveFile& save) {
  save = SaveFile{};
  if (int error = resolve_links(name, save.target)) return error;
  struct stat st;
  bool exists = stat(save.target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return errno;
  int error = exists && !S_ISREG(st.st_mode) ? begin_direct(save)
                                             : begin_beside(save, exists ? &st : nullptr);
  if (error) return error;
  if (!open_stream(save)) {
    error = errno;
    ::close(save.fd);
    if (!save.temp.empty()) unlink(save.temp.c_str());
    save = SaveFile{};
    return error;
  }
  return 0;
}

int save_finish(SaveFile& save) {
  const bool direct = save.temp.empty();
  int error = 0;
  if (std::fflush(save.file) != 0 || std::ferror(save.file)) error = save.error ? save.error : EIO;
  // A device or FIFO may not support fsync: what it was given has gone where it goes.
  if (error == 0 && fsync(save.fd) != 0 && !(direct && (errno == EINVAL || errno == EROFS)))
    error = errno;
  if (std::fclose(save.file) != 0 && error == 0) error = save.error ? save.error : EIO;
  save.file = nullptr;
  if (!direct) {
    if (error == 0 && rename(save.temp.c_str(), save.target.c_str()) != 0) error = errno;
    if (error != 0)
      unlink(save.temp.c_str());
    else
      sync_directory(save.target);
  }
  return error;
}
