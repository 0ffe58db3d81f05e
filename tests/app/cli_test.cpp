// The command line: options fill the backend choice; anything else is refused.
#include <gtest/gtest.h>

#include "app/cli.h"

namespace {

using Action = CommandLine::Action;

TEST(CommandLine, OptionsFillTheBackendChoice) {
  const CommandLine none = parse_command_line({});
  EXPECT_EQ(none.action, Action::Run);
  EXPECT_EQ(none.options.port, "sim");
  EXPECT_EQ(none.options.lpt1_device, "/dev/parport0");
  EXPECT_EQ(none.options.lpt2_device, "/dev/parport1");
  EXPECT_TRUE(none.options.trace_file.empty());
  EXPECT_TRUE(none.options.socket_spec.empty());
  EXPECT_FALSE(none.options.realtime);

  const CommandLine all = parse_command_line(
      {"--port=parport", "--lpt1=/dev/a", "--lpt2", "/dev/b", "--trace=t.vcd"});
  EXPECT_EQ(all.action, Action::Run);
  EXPECT_EQ(all.options.port, "parport");
  EXPECT_EQ(all.options.lpt1_device, "/dev/a");
  EXPECT_EQ(all.options.lpt2_device, "/dev/b");
  EXPECT_EQ(all.options.trace_file, "t.vcd");

  const CommandLine sim = parse_command_line({"--socket=27C256:chip.bin", "--realtime"});
  EXPECT_EQ(sim.action, Action::Run);
  EXPECT_EQ(sim.options.socket_spec, "27C256:chip.bin");
  EXPECT_TRUE(sim.options.realtime);

  // Types in any case, or the first word of a name with a space; the file as given.
  const std::pair<const char*, const char*> types[] = {
      {"--socket=27c256:Chip:1.BIN", "27C256:Chip:1.BIN"},
      {"--socket=at29c010a", "AT29C010A (128)"},
      {"--socket=AT29C040:x", "AT29C040  (512):x"},
      {"--socket=16f84", "16F84"},
  };
  for (const auto& [arg, spec] : types) EXPECT_EQ(parse_command_line({arg}).options.socket_spec, spec) << arg;

  EXPECT_EQ(parse_command_line({"--port=io"}).options.port, "io");
  EXPECT_EQ(parse_command_line({"--port", "sim", "--help"}).action, Action::Help);
  EXPECT_EQ(parse_command_line({"--version"}).action, Action::Version);
  EXPECT_EQ(parse_command_line({"--nonsense", "--help"}).action, Action::Error);
}

TEST(CommandLine, BadInputIsAnError) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-h"}, "unexpected argument '-h'"},
      {{"file.hex"}, "unexpected argument 'file.hex'"},
      {{"--port=lpt"}, "unknown port 'lpt'"},
      {{"--port"}, "'--port' needs a value"},
      {{"--trace="}, "'--trace' needs a value"},
      {{"--socket=:x.bin"}, "needs a chip type"},
      {{"--socket=27C999:x.bin"}, "unknown chip type '27C999'"},
      {{"--socket=27C999"}, "27C256"},  // the message lists the types
      {{"--socket=27C999"}, "AT29C010A"},
      {{"--help=yes"}, "'--help' takes no value"},
      {{"--port=parport", "--socket=27C64"}, "simulated board"},
      {{"--port=io", "--realtime"}, "simulated board"},
  };
  for (const auto& [args, message] : cases) {
    const CommandLine cl = parse_command_line(args);
    EXPECT_EQ(cl.action, Action::Error) << args[0];
    EXPECT_NE(cl.error.find(message), std::string::npos) << cl.error;
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  const std::string help = usage_text();
  for (const char* option : {"--port=sim|parport|io", "--lpt1=DEV", "--lpt2=DEV",
                             "--trace=FILE.vcd", "--socket=TYPE[:FILE]", "--realtime",
                             "--help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
