// Running the outside tools (objcopy, srec_cat, gpasm) from a test, in the current
// directory, with their output collected in tool.log.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

inline bool tool_run(const std::string& command) {
  return std::system((command + " >>tool.log 2>&1").c_str()) == 0;
}

inline bool tool_installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Skips the calling test when a tool is missing (scripts/deps installs them).
#define REQUIRE_TOOLS(...)                                                         \
  for (const char* tool_ : std::initializer_list<const char*>{__VA_ARGS__})        \
    if (!tool_installed(tool_)) GTEST_SKIP() << tool_ << " is not installed (scripts/deps installs it)"
