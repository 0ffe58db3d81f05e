// Directory search for the file lists: the regular files of the current directory
// whose names end in an extension such as ".hex", letter case ignored (as "*.hex"
// matches on the PC), in name order.
#pragma once
#include <string>
#include <vector>

namespace platform {

std::vector<std::string> list_files(const std::string& extension);

}  // namespace platform
