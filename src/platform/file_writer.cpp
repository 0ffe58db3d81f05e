#include "platform/file_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on a path
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool g_stdout_closed = false;
int g_stdout_error = 0;  // errno value of the first write to standard output that failed

// The stream over descriptor 1 for a command's results: every write goes to write(2)
// whole, and the first failure is kept with its reason, which the stream's error flag
// alone loses.
ssize_t results_write(void*, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (g_stdout_error == 0) g_stdout_error = n < 0 ? errno : EIO;
    errno = g_stdout_error;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

int results_close(void*) { return ::close(STDOUT_FILENO); }

WriteResult failure(const std::string& path, int error, const std::string& why = "") {
  return {error, "cannot write " + path + ": " + (why.empty() ? std::strerror(error) : why)};
}

WriteResult open_failure(const std::string& path, int error) {
  if (error == ENXIO)
    return failure(path, error, std::string(std::strerror(error)) + " (a FIFO that nobody reads)");
  return failure(path, error);
}

// A regular file without any write permission is left alone, even by root.
bool no_write_bit(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

WriteResult read_only_refusal(const std::string& path) {
  return failure(path, EACCES,
                 "the file is read-only for everyone (no write permission at all); Tarn takes "
                 "that as meant to stay as it is and leaves it unchanged, even for root");
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string final_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The path the links from path lead to; it need not exist (a link to a file still to
// be created). 0 or the errno value of the failure.
int follow_links(const std::string& path, std::string& end) {
  end = path;
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    struct stat st {};
    if (lstat(end.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    const ssize_t n = readlink(end.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (n == 0 || static_cast<size_t>(n) == link.size()) return ENAMETOOLONG;
    link.resize(static_cast<size_t>(n));
    end = link[0] == '/' ? link : (end.find('/') == std::string::npos ? "" : folder_of(end) + "/") + link;
  }
  return ELOOP;
}

bool is_link(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// write(2) with SIGPIPE held back: a pipe whose reader has gone fails the write with
// EPIPE instead of ending the program. A SIGPIPE pending before stays pending.
ssize_t write_without_sigpipe(int fd, const char* data, size_t size) {
  sigset_t pipe_only, old_mask, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  const ssize_t n = ::write(fd, data, size);
  const int error = errno;
  // The kernel raises it also for a write that got some bytes through before the
  // reader went.
  sigpending(&pending);
  if (!was_pending && sigismember(&pending, SIGPIPE) == 1) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = error;
  return n;
}

// All of content from offset at (-1: the descriptor's own position). 0 or errno.
int write_all(int fd, std::string_view content, off_t at = -1) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = at < 0 ? write_without_sigpipe(fd, content.data() + done, content.size() - done)
                             : pwrite(fd, content.data() + done, content.size() - done,
                                      at + static_cast<off_t>(done));
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? errno : EIO;
  }
  return 0;
}

// A device or a pipe may not support fsync: what it was given has gone where it goes.
int sync_result(int fd, bool direct) {
  if (fsync(fd) == 0) return 0;
  if (direct && (errno == EINVAL || errno == EROFS || errno == ENOTSUP)) return 0;
  return errno;
}

int close_result(int fd) {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

// A pipe, FIFO with a reader or device: written as it is.
WriteResult write_direct(int fd, const std::string& path, std::string_view content) {
  int error = make_blocking(fd) ? 0 : errno;
  if (error == 0) error = write_all(fd, content);
  if (error == 0) error = sync_result(fd, true);
  const int closed = close_result(fd);
  if (error == 0) error = closed;
  return error ? failure(path, error) : WriteResult{};
}

// Where the rename is not allowed: the complete contents over the old ones, then the
// length cut to them (a file that does not grow needs no new space on the way).
WriteResult write_in_place(int fd, const std::string& path, std::string_view content) {
  int error = make_blocking(fd) ? 0 : errno;
  if (error == 0) error = write_all(fd, content, 0);
  if (error == 0 && ftruncate(fd, static_cast<off_t>(content.size())) != 0) error = errno;
  if (error == 0) error = sync_result(fd, false);
  const int closed = close_result(fd);
  if (error == 0) error = closed;
  return error ? failure(path, error) : WriteResult{};
}

void sync_folder(const std::string& path) {
  const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  ::close(fd);
}

bool rename_refused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

enum class Beside { Done, Refused, Failed };

// The new contents into a new file beside target, then renamed over it. Refused when
// the folder takes no new file or the rename is not allowed.
Beside write_beside(const std::string& target, const struct stat& st, std::string_view content,
                    int& error) {
  std::string temp = folder_of(target) + "/." + final_name(target) + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return rename_refused(error) ? Beside::Refused : Beside::Failed;
  }
  // Owner and group where they can be kept, then the mode (a change of owner clears the
  // set-id bits).
  (void)!fchown(fd, st.st_uid, st.st_gid);
  error = fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
  if (error == 0) error = write_all(fd, content);
  if (error == 0) error = sync_result(fd, false);
  const int closed = close_result(fd);
  if (error == 0) error = closed;
  if (error == 0 && rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    unlink(temp.c_str());
    return rename_refused(error) ? Beside::Refused : Beside::Failed;
  }
  if (error != 0) {
    unlink(temp.c_str());
    return Beside::Failed;
  }
  sync_folder(target);
  return Beside::Done;
}

// The file the rename must replace: path itself, or where its links lead, checked to
// be the file that was opened.
bool rename_target(const std::string& path, const struct stat& opened, std::string& target) {
  target = path;
  if (!is_link(path)) return true;
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return false;
  target = real;
  std::free(real);
  struct stat st {};
  return stat(target.c_str(), &st) == 0 && st.st_dev == opened.st_dev && st.st_ino == opened.st_ino;
}

// A file this write created and could not fill goes again, if it is still the one made.
void remove_created(const std::string& path, const struct stat& made) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && st.st_dev == made.st_dev && st.st_ino == made.st_ino &&
      st.st_size == 0) {
    std::string target;
    if (rename_target(path, made, target)) unlink(target.c_str());
  }
}

// Opens path as given for writing; a name not there yet is created (through a link
// that leads nowhere yet, too). -1 with errno.
int open_for_writing(const std::string& path, int access, bool& created) {
  created = false;
  int fd = ::open(path.c_str(), access | kOpenFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(path.c_str(), access | kOpenFlags | O_CREAT | O_EXCL, 0666);
  if (fd >= 0 || errno != EEXIST || !is_link(path)) {
    created = fd >= 0;
    return fd;
  }
  fd = ::open(path.c_str(), access | kOpenFlags | O_CREAT, 0666);
  created = fd >= 0;
  return fd;
}

}  // namespace

bool make_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

FileWrite& FileWrite::operator=(FileWrite&& o) noexcept {
  if (this != &o) {
    cancel();
    path_ = std::move(o.path_);
    fd_ = std::exchange(o.fd_, -1);
    standard_output_ = o.standard_output_;
    created_ = std::exchange(o.created_, false);
    st_ = o.st_;
  }
  return *this;
}

WriteResult FileWrite::begin(const std::string& path) {
  cancel();
  path_ = path;
  if (path == "-") {
    if (g_stdout_closed) return failure("standard output", EBADF, "it was closed when Tarn started");
    standard_output_ = true;
    fd_ = STDOUT_FILENO;
    return {};
  }
  const int fd = open_for_writing(path, O_WRONLY, created_);
  if (fd < 0) return open_failure(path, errno);
  fd_ = fd;
  if (fstat(fd, &st_) != 0) {
    const int error = errno;
    cancel();
    return failure(path, error);
  }
  if (no_write_bit(st_)) {
    cancel();
    return read_only_refusal(path);
  }
  return {};
}

void FileWrite::cancel() {
  if (fd_ < 0) return;
  if (!standard_output_) ::close(fd_);
  if (created_) remove_created(path_, st_);
  fd_ = -1;
  created_ = false;
  standard_output_ = false;
}

WriteResult FileWrite::finish(std::string_view content) {
  if (fd_ < 0) return failure(path_, EBADF);
  const int fd = std::exchange(fd_, -1);
  if (standard_output_) {
    standard_output_ = false;
    std::fflush(stdout);
    const int error = write_all(fd, content);
    return error ? failure("standard output", error) : WriteResult{};
  }
  const bool created = std::exchange(created_, false);
  if (!S_ISREG(st_.st_mode)) return write_direct(fd, path_, content);
  std::string target;
  int error = rename_target(path_, st_, target) ? 0 : ESTALE;
  Beside beside = Beside::Failed;
  if (error == 0) beside = write_beside(target, st_, content, error);
  if (beside == Beside::Refused) return write_in_place(fd, path_, content);
  ::close(fd);
  if (beside == Beside::Done) return {};
  if (created) remove_created(path_, st_);
  return failure(path_, error);
}

WriteResult write_file(const std::string& path, std::string_view content) {
  FileWrite write;
  if (WriteResult r = write.begin(path); !r.ok()) return r;
  return write.finish(content);
}

WriteResult remove_file(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  const int e = errno;
  return {e, "cannot remove " + path + ": " + std::strerror(e)};
}

int open_in_place(const std::string& path, InPlace how, bool& created, WriteResult& result) {
  result = {};
  created = false;
  if (how == InPlace::Keep && is_link(path) && access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
    result = failure(path, ENOENT, "the link leads nowhere");
    return -1;
  }
  const int fd = open_for_writing(path, how == InPlace::Log ? O_WRONLY : O_RDWR, created);
  if (fd < 0) {
    result = errno == EISDIR && how == InPlace::Keep ? failure(path, EISDIR, "it is not a regular file")
                                                     : open_failure(path, errno);
    return -1;
  }
  struct stat st {};
  int error = fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0 && how == InPlace::Keep && !S_ISREG(st.st_mode))
    result = failure(path, EINVAL, "it is not a regular file");
  else if (error == 0 && no_write_bit(st))
    result = read_only_refusal(path);
  else if (error == 0 && how == InPlace::Log && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)
    error = errno;
  else if (error == 0 && !make_blocking(fd))
    error = errno;
  if (error != 0) result = failure(path, error);
  if (!result.ok()) {
    ::close(fd);
    if (created) remove_created(path, st);
    created = false;
    return -1;
  }
  return fd;
}

void remove_created(const std::string& path, int fd) {
  struct stat made {};
  if (fstat(fd, &made) == 0) remove_created(path, made);
}

FileKey file_key(const std::string& path, int standard_stream) {
  FileKey key;
  struct stat st {};
  const bool found = path == "-" && standard_stream >= 0 ? fstat(standard_stream, &st) == 0
                                                         : stat(path.c_str(), &st) == 0;
  if (found) {
    key.known = !S_ISCHR(st.st_mode);
    key.exists = true;
    key.dev = st.st_dev;
    key.ino = st.st_ino;
    return key;
  }
  if (path == "-" && standard_stream >= 0) return key;
  std::string end;
  if (errno != ENOENT || follow_links(path, end) != 0) return key;
  if (stat(folder_of(end).c_str(), &st) != 0) return key;
  key.known = true;
  key.dev = st.st_dev;
  key.ino = st.st_ino;
  key.name = final_name(end);
  return key;
}

bool same_file(const FileKey& a, const FileKey& b) {
  return a.known && b.known && a.exists == b.exists && a.dev == b.dev && a.ino == b.ino &&
         a.name == b.name;
}

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself. Standard output read-only: a write to it
    // fails instead of vanishing.
    const int got = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
    if (got >= 0 && got != fd) {
      dup2(got, fd);
      ::close(got);
    }
    if (fd == STDOUT_FILENO) g_stdout_closed = true;
  }
}

void watch_standard_output() {
  std::fflush(stdout);
  FILE* stream = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, results_write, nullptr, results_close});
  if (stream == nullptr) return;
  // The results are text for a pipe or a file: whole blocks, as stdio gives them.
  setvbuf(stream, nullptr, _IOFBF, BUFSIZ);
  stdout = stream;
}

bool close_standard_output(std::string& error) {
  const bool failed_before = std::ferror(stdout) != 0;
  errno = 0;
  const bool flush_failed = std::fflush(stdout) != 0;
  int reason = flush_failed ? errno : 0;
  const bool close_failed = std::fclose(stdout) != 0;
  if (close_failed && reason == 0) reason = errno;
  if (g_stdout_error != 0) reason = g_stdout_error;
  if (!failed_before && !flush_failed && !close_failed) return true;
  if (g_stdout_closed)
    error = "cannot write standard output: it was closed when Tarn started";
  else
    error = std::string("cannot write standard output: ") + (reason ? std::strerror(reason) : "write error");
  return false;
}

namespace {
struct HeldFile {
  std::string path;
  const char* role;
};
std::vector<HeldFile> g_held_files;
}  // namespace

void hold_file(const std::string& path, const char* role) { g_held_files.push_back({path, role}); }

void release_held_files() { g_held_files.clear(); }

// Compared when asked: the trace exists by then, the --socket file may not yet.
std::string held_file_role(const std::string& path) {
  const FileKey key = file_key(path);
  for (const HeldFile& held : g_held_files)
    if (same_file(key, file_key(held.path))) return held.role;
  return "";
}

}  // namespace platform
