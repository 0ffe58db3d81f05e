// The one way Tarn writes a file: images in every format, the output of a read, the
// --socket file and tarnset.dat go through write_file; the trace and the --socket file
// are opened through open_in_place. The rules are those of the shell's ">":
//
// - The path is opened as given, without following anything by hand, so that the
//   kernel judges the permissions and its protection of links in sticky world-writable
//   folders. A link is written through to its target and stays a link.
// - A file with no write permission for anyone is refused even for root: such a file
//   is taken as meant to stay as it is.
// - A regular file is written to a new file beside it, synced and renamed over it with
//   the old one's mode; where the rename is not allowed (a read-only folder, another
//   user's file in a sticky folder) the file is written in place from the complete
//   contents. A FIFO without a reader is refused at once, never waited for; pipes,
//   FIFOs with a reader and character devices are written directly.
// - Every write, sync and close is checked; a failure names the path and the reason
//   and leaves the old file as it was.
//
// Also the standard descriptors: closed ones are taken by /dev/null at the start, so
// that no file Tarn opens gets their number.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

namespace platform {

// A write that failed: the errno value (0: done) and the message, which names the
// path and the reason.
struct WriteResult {
  int error = 0;
  std::string message;
  bool ok() const { return error == 0; }
};

// A write begun: the path opened as given (a name not there yet created empty, so
// that the kernel judges a link that leads nowhere yet as well), checked, and held
// until the contents are ready. begin before a long action is the check that the
// file can be written at all; a write cancelled (or never finished) removes a file
// it created. "-" is standard output.
class FileWrite {
 public:
  FileWrite() = default;
  FileWrite(const FileWrite&) = delete;
  FileWrite& operator=(const FileWrite&) = delete;
  FileWrite(FileWrite&& o) noexcept { *this = std::move(o); }
  FileWrite& operator=(FileWrite&& o) noexcept;
  ~FileWrite() { cancel(); }

  WriteResult begin(const std::string& path);
  bool begun() const { return fd_ >= 0; }
  // Writes content as the whole file and ends the write.
  WriteResult finish(std::string_view content);
  void cancel();

 private:
  std::string path_;
  int fd_ = -1;
  bool standard_output_ = false;
  bool created_ = false;
  struct stat st_ {};
};

// begin and finish in one.
WriteResult write_file(const std::string& path, std::string_view content);
// Removes a file Tarn keeps beside another (a mark that is present or not); a name
// that is not there is no failure.
WriteResult remove_file(const std::string& path);

// Opens path for writing in place, creating it when it is not there (created tells).
// Log: write-only, a regular file emptied (the trace). Keep: read and write, a regular
// file only, its contents kept (the --socket file, locked and read for the run).
// The descriptor, blocking, or -1 with the failure in result.
enum class InPlace { Log, Keep };
int open_in_place(const std::string& path, InPlace how, bool& created, WriteResult& result);
// A file open_in_place created, still empty and still under path: removed again (the
// descriptor stays open).
void remove_created(const std::string& path, int fd);

// Clears O_NONBLOCK on a descriptor opened with it (so that opening a FIFO did not
// wait), so that reads and writes wait as on a file opened the plain way.
bool make_blocking(int fd);

// What a file is, to tell whether two names of the command line are one file: device
// and inode where it exists, else the device and inode of its folder and its final
// name (links followed). Character devices count as no file: writing a terminal or
// /dev/null twice loses nothing.
struct FileKey {
  bool known = false;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;  // final name, for a file not there yet
};
// standard_stream: "-" means standard input (0) or output (1); -1 for a plain name.
FileKey file_key(const std::string& path, int standard_stream = -1);
bool same_file(const FileKey& a, const FileKey& b);

// The files the running board writes for a role of their own (the trace, the --socket
// file): a save of the buffer is never made onto one of them. held_file_role() names
// the role of the file path is (by file_key), or returns "".
void hold_file(const std::string& path, const char* role);
void release_held_files();
std::string held_file_role(const std::string& path);

// At the very start: /dev/null onto each of descriptors 0, 1 and 2 that is closed
// (standard output read-only, so that a write to it fails), remembered.
void open_standard_descriptors();

// For a command's results: standard output through a stream that keeps the reason of
// the first write that failed (glibc lets the stdout variable be set).
void watch_standard_output();
// At the end: standard output flushed and closed, every failure reported. False with
// the message ("cannot write standard output: REASON").
bool close_standard_output(std::string& error);

}  // namespace platform
