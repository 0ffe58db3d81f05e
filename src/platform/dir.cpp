/*
 * Scans the current directory once, keeping entries that pass a suffix test and then a stat; a
 * directory that cannot be opened gives an empty list.
 */
#include "platform/dir.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

namespace platform {

std::vector<std::string> list_files(const std::string& extension) {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The length test comes first, so the suffix pointer never lands before the name.
    if (name.size() < extension.size() ||
        strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) != 0)
      continue;
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
