/*
 * Reads a file back unconverted; a missing one gives an empty string.
 */
#include "session.h"

#include <fstream>
#include <sstream>

std::string TempDir::read(const char* file) const {
  std::ifstream in(path / file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
