// Opening the files of the loads and saves so that a load never blocks on something
// that is not a file and a save never leaves a partly written file in place of a good
// one.
#pragma once
#include <cstdio>
#include <string>

#include "platform/file_writer.h"

enum class LoadOpen {
  Opened,
  Failed,      // cannot be opened (missing, no permission): errno tells why
  NotRegular,  // a directory, FIFO, device or socket: not opened for reading
};

// Opens name for reading if it is a regular file. The open does not wait for a FIFO's
// writer or a device; what it found is checked on the open descriptor, so a name
// replaced after the file list was built is judged by what it is now.
LoadOpen load_open(const std::string& name, FILE*& file);

// A file being saved: the image is written into memory, then as a whole through the
// program's file writer (platform/file_writer.h), which opened the name at the start.
// A regular file (or a name not yet taken) is written to a new file beside it, which
// takes the old file's mode and replaces it only once every byte is written and on
// disk. Anything else the name leads to (a device, a FIFO) is written directly.
// Symbolic links are written through: the file they lead to changes, the links stay.
struct SaveFile {
  FILE* file = nullptr;  // the image, into memory
  platform::FileWrite write;
  char* data = nullptr;
  size_t size = 0;
  SaveFile() = default;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;
  ~SaveFile() { close_stream(); }
  void close_stream();
};

// 0 with save.file open for writing, else the errno value of the failure (nothing
// created, nothing changed).
int save_begin(const std::string& name, SaveFile& save);
// Ends the save: 0 when every write, the sync and the close succeeded and the new file
// has taken the target's place; else the errno value of the first failure, and a
// target written beside is as it was.
int save_finish(SaveFile& save);
