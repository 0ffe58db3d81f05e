#include "buffer/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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
  if (!platform::make_blocking(fd) || !(file = fdopen(fd, "r"))) {
    ::close(fd);
    return LoadOpen::Failed;
  }
  return LoadOpen::Opened;
}

int save_begin(const std::string& name, SaveFile& save) {
  save.close_stream();
  if (platform::WriteResult r = save.write.begin(name); !r.ok()) return r.error;
  save.file = open_memstream(&save.data, &save.size);
  if (save.file == nullptr) {
    const int error = errno;
    save.write.cancel();
    return error;
  }
  return 0;
}

int save_finish(SaveFile& save) {
  // After the flush the stream's buffer holds the whole image.
  if (save.file == nullptr || std::fflush(save.file) != 0 || std::ferror(save.file)) {
    save.close_stream();
    save.write.cancel();
    return ENOMEM;
  }
  const int error = save.write.finish(std::string_view(save.data, save.size)).error;
  save.close_stream();
  return error;
}

void SaveFile::close_stream() {
  if (file) std::fclose(file);
  file = nullptr;
  std::free(data);
  data = nullptr;
  size = 0;
}
