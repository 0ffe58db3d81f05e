// The files of a command line side by side: the trace, the --socket file and the
// batch command's input or output are never one file, or Tarn would write over one of
// them what belongs to another (a VCD over the only image).
#pragma once
#include <string>

struct CommandLine;

// "" when every file has its own role, else the message of the first clash.
std::string file_role_clash(const CommandLine& cl);
