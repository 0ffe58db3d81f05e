/*
 * Collects the files named by a parsed command line, turns each path into a key and compares the
 * keys in pairs; the first match yields a message with both roles. Keys decide, not spellings, so
 * two different paths can clash, and the message then shows both.
 */
#include "app/file_roles.h"

#include <unistd.h>

#include <utility>
#include <vector>

#include "app/cli.h"
#include "platform/file_writer.h"
#include "platform/socket.h"

namespace {

struct Role {
  const char* what;
  std::string path;
  int standard_stream;  // what "-" stands for, -1 where it is a plain name
};

std::vector<Role> roles_of(const CommandLine& cl) {
  std::vector<Role> roles;
  const platform::BackendOptions& o = cl.options;
  if (!o.trace_file.empty()) roles.push_back({"the trace file", o.trace_file, -1});
  if (std::string file = platform::socket_file_of(o.socket_spec); !file.empty())
    roles.push_back({"the --socket file", std::move(file), -1});
  // The words are DEVICE and then FILE, so with fewer than two no file was named.
  if (cl.action == CommandLine::Action::Batch && cl.batch.words.size() >= 2) {
    switch (cl.batch.command) {
      case Command::Read: roles.push_back({"the output file", cl.batch.file(), STDOUT_FILENO}); break;
      case Command::Write:
      case Command::Verify: roles.push_back({"the input file", cl.batch.file(), STDIN_FILENO}); break;
      default: break;
    }
  }
  return roles;
}

}  // namespace

std::string file_role_clash(const CommandLine& cl) {
  const std::vector<Role> roles = roles_of(cl);
  std::vector<platform::FileKey> keys;
  for (const Role& r : roles) keys.push_back(platform::file_key(r.path, r.standard_stream));
  // Starting j after i tests each pair once and no file against itself.
  for (size_t i = 0; i < roles.size(); ++i)
    for (size_t j = i + 1; j < roles.size(); ++j)
      if (platform::same_file(keys[i], keys[j]))
        return (roles[j].path == roles[i].path ? roles[i].path : roles[i].path + " and " + roles[j].path) +
               ": one file cannot be both " + roles[i].what + " and " + roles[j].what;
  return "";
}
