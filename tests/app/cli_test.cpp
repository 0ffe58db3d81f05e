// The command line: options fill the backend choice; anything else is refused.
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli.h"

namespace {

using Action = CommandLine::Action;

// An empty argument list must still give a usable choice: the simulated port, both device paths
// preset, no trace and no socket. The later blocks replace these values one by one.
TEST(CommandLine, OptionsFillTheBackendChoice) {
  const CommandLine none = parse_command_line({});
  EXPECT_EQ(none.action, Action::Run);
  EXPECT_EQ(none.options.port, "sim");
  EXPECT_EQ(none.options.lpt1_device, "/dev/parport0");
  EXPECT_EQ(none.options.lpt2_device, "/dev/parport1");
  EXPECT_TRUE(none.options.trace_file.empty());
  EXPECT_TRUE(none.options.socket_spec.empty());
  EXPECT_FALSE(none.options.realtime);

  // A value may be joined to its option by = or stand as the next word; --lpt2 takes the second
  // way here.
  const CommandLine all = parse_command_line(
      {"--port=parport", "--lpt1=/dev/a", "--lpt2", "/dev/b", "--trace=t.vcd"});
  EXPECT_EQ(all.action, Action::Run);
  EXPECT_EQ(all.options.port, "parport");
  EXPECT_EQ(all.options.lpt1_device, "/dev/a");
  EXPECT_EQ(all.options.lpt2_device, "/dev/b");
  EXPECT_EQ(all.options.trace_file, "t.vcd");

  // No --port is given, so the default simulated port applies; --socket and --realtime are refused
  // with the other ports.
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
  // The text is split at its first colon: 27c256:Chip:1.BIN gives the type 27C256 and the file
  // Chip:1.BIN, whose case and second colon stay. AT29C040 must find the row whose first word is
  // exactly that, the (512) one, and not AT29C040A.
  for (const auto& [arg, wanted] : types) EXPECT_EQ(parse_command_line({arg}).options.socket_spec, wanted) << arg;

  EXPECT_EQ(parse_command_line({"--port=io"}).options.port, "io");
  EXPECT_EQ(parse_command_line({"--port", "sim", "--help"}).action, Action::Help);
  EXPECT_EQ(parse_command_line({"--version"}).action, Action::Version);
  // A bad option is an error even when --help stands beside it.
  EXPECT_EQ(parse_command_line({"--nonsense", "--help"}).action, Action::Error);
}

TEST(CommandLine, BadInputIsAnError) {
  // Each message is only a part of the full error text, so one command line may appear twice to
  // check two parts of the same message, as 27C999 does. The numeric rows sit just outside their
  // limits: offset 80000 is one above 7FFFF, and configuration word 4000 is one above 3FFF.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"blank", "27c64", "-qz"}, "unknown option '-z'"},
      {{"--no"}, "option '--no' is ambiguous; it may be --no-fast-erase, --no-erase"},
      {{"--ver"}, "option '--ver' is ambiguous; it may be --version, --verbose"},
      {{"--lp=1", "check"}, "ambiguous"},  // --lpt1, --lpt2, --lpt
      {{"--he=1"}, "'--help' takes no value"},  // an abbreviation named in full
      {{"--so"}, "option '--socket' needs a value"},
      {{"--fo", "erase", "29f010"}, "it may be --format, --force"},
      {{"-v"}, "-v goes with a command"},
      {{"blank", "27c64", "-q", "--verbose"}, "--quiet and --verbose do not go together"},
      {{"file.hex"}, "unknown command 'file.hex'"},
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
      // The batch mode's words and options.
      {{"read", "27c256"}, "too few words for the command: tarn read DEVICE FILE"},
      {{"blank", "27c256", "x.bin"}, "too many words for the command: tarn blank DEVICE"},
      {{"check", "27c256"}, "too many words"},
      {{"--quiet"}, "--quiet goes with a command"},
      {{"--offset=100"}, "--offset goes with a command"},
      {{"read", "27c256", "x.bin", "--offset=12G"}, "hexadecimal address up to 7FFFF"},
      {{"read", "27c256", "x.bin", "--offset=80000"}, "up to 7FFFF"},
      {{"id", "28f010", "--lpt=3"}, "--lpt takes 1 or 2"},
      {{"write", "24c16", "x", "--pin7=up"}, "--pin7 takes low or high"},
      {{"write", "16c84", "x", "--pic-config=4000"}, "word up to 3FFF"},
      {{"read", "27c256", "x", "--format=elf"}, "unknown file format 'elf'"},
      {{"blank", "27c256", "--sim-fault=melted:10"}, "unknown fault 'melted'"},
      {{"blank", "27c256", "--sim-fault=stuck-high"}, "needs an address"},
      {{"blank", "27c256", "--sim-fault=stuck-high:1:2:3"}, "too many values"},
      {{"blank", "27c256", "--sim-fault=stuck-low:zz"}, "'zz' is not a hexadecimal number"},
      {{"blank", "27c256", "--sim-fault=no-board:5"}, "takes no address"},
      {{"blank", "27c256", "--sim-fault=slow:5:0"}, "a number from 1 to 100000"},
      {{"id", "29f010", "--sim-fault=wrong-id:01"}, "needs two values"},
      {{"id", "29f010", "--sim-fault=wrong-id:01:1A4"}, "bytes"},
      {{"--port=parport", "blank", "27c256", "--sim-fault=no-board"}, "simulated board"},
      {{"--yes=1", "check"}, "'--yes' takes no value"},
  };
  // The first argument labels a failure, so no row may have an empty list.
  for (const auto& [args, message] : cases) {
    const CommandLine cl = parse_command_line(args);
    EXPECT_EQ(cl.action, Action::Error) << args[0];
    EXPECT_NE(cl.error.find(message), std::string::npos) << cl.error;
  }
}

TEST(CommandLine, OptionsStandBeforeOrAfterTheCommand) {
  // The same write command in three orders. The words after a bare --offset or --socket are values
  // of those options; counted as command words, they would make too many for write.
  const std::vector<std::vector<std::string>> orders = {
      {"--socket=27C256:chip.bin", "write", "27c256", "image.hex", "--offset", "100", "--quiet"},
      {"write", "--quiet", "27c256", "--socket", "27c256:chip.bin", "image.hex", "--offset=0x100"},
      {"--quiet", "--offset=100", "write", "27c256", "image.hex", "--socket=27c256:chip.bin"},
  };
  for (const auto& args : orders) {
    const CommandLine cl = parse_command_line(args);
    ASSERT_EQ(cl.action, Action::Batch) << cl.error;
    EXPECT_EQ(cl.batch.command, Command::Write);
    // The device word keeps the case it was typed in, while the type in the socket option is
    // replaced by its catalogue name.
    EXPECT_EQ(cl.batch.words, (std::vector<std::string>{"27c256", "image.hex"}));
    // The offset is hexadecimal with or without 0x, so both 100 and 0x100 mean 256.
    EXPECT_EQ(cl.batch.offset, 0x100u);
    EXPECT_TRUE(cl.batch.quiet);
    EXPECT_EQ(cl.options.socket_spec, "27C256:chip.bin");
  }
  // "--" ends the options: a file may then begin with a dash; "-" is a word anyway.
  const CommandLine dash = parse_command_line({"read", "27c64", "--", "--odd-name.bin"});
  // Stops on a refused line, so that the parser's own message is shown before the words are used.
  ASSERT_EQ(dash.action, Action::Batch) << dash.error;
  EXPECT_EQ(dash.batch.file(), "--odd-name.bin");
  EXPECT_EQ(parse_command_line({"write", "27c64", "-"}).batch.file(), "-");
  // Help wins over a command.
  EXPECT_EQ(parse_command_line({"write", "27c64", "x.hex", "--help"}).action, Action::Help);
}

// Short flags as GNU tools have them, alone or together, and long names shortened to
// any prefix that names one option; an exact name wins over longer ones it begins.
TEST(CommandLine, ShortFlagsAndAbbreviationsNameTheirOptions) {
  EXPECT_EQ(parse_command_line({"-h"}).action, Action::Help);
  // Case matters in short flags: -V asks for the version, while -v is verbose and needs a command.
  EXPECT_EQ(parse_command_line({"-V"}).action, Action::Version);
  // One letter decides: --ver fits both --version and --verbose and is refused, but --vers fits
  // only --version.
  EXPECT_EQ(parse_command_line({"--vers"}).action, Action::Version);
  EXPECT_EQ(parse_command_line({"--he"}).action, Action::Help);
  struct Case {
    std::vector<std::string> args;
    // The expected flags, in the order the rows below list them.
    bool quiet, verbose, force, yes;
  };
  // Flags may be joined in any order and stand before or after the command or between its words.
  // The long forms are cut just past the point of doubt: --fo would fit --format and --force, but
  // --forc fits only --force.
  const Case cases[] = {
      {{"-q", "erase", "29f010"}, true, false, false, false},
      {{"erase", "29f010", "-fy"}, false, false, true, true},
      {{"-yfq", "erase", "29f010"}, true, false, true, true},
      {{"erase", "-v", "29f010", "-f"}, false, true, true, false},
      {{"--verb", "--forc", "--ye", "erase", "29f010"}, false, true, true, true},
      {{"--qu", "erase", "29f010"}, true, false, false, false},
  };
  for (const Case& c : cases) {
    const CommandLine cl = parse_command_line(c.args);
    ASSERT_EQ(cl.action, Action::Batch) << c.args[0] << ": " << cl.error;
    EXPECT_EQ(cl.batch.quiet, c.quiet) << c.args[0];
    EXPECT_EQ(cl.batch.verbose, c.verbose) << c.args[0];
    EXPECT_EQ(cl.batch.force, c.force) << c.args[0];
    EXPECT_EQ(cl.batch.yes, c.yes) << c.args[0];
    EXPECT_EQ(cl.batch.command, Command::Erase);
    EXPECT_EQ(cl.batch.words, std::vector<std::string>{"29f010"});
  }
  // Values through an abbreviation; "--lpt" is a name of its own beside --lpt1, --lpt2.
  const CommandLine v = parse_command_line({"--po=sim", "--off", "10", "--lpt=2", "--lpt1", "/dev/x",
                                            "--sim=stuck-low:3", "read", "27c64", "x.bin"});
  ASSERT_EQ(v.action, Action::Batch) << v.error;
  EXPECT_EQ(v.options.port, "sim");
  // An abbreviated option reads its value like the full one: 10 is hexadecimal, so the offset is
  // 16.
  EXPECT_EQ(v.batch.offset, 0x10u);
  EXPECT_EQ(v.batch.lpt, 2);
  EXPECT_EQ(v.options.lpt1_device, "/dev/x");
  ASSERT_EQ(v.batch.faults.size(), 1u);
  // --offset has no short form: -o is no option.
  EXPECT_EQ(parse_command_line({"read", "27c64", "x.bin", "-o", "10"}).error, "unknown option '-o'");
  // After "--" a short flag is a word too.
  const CommandLine words = parse_command_line({"read", "27c64", "--", "-q"});
  ASSERT_EQ(words.action, Action::Batch) << words.error;
  EXPECT_EQ(words.batch.file(), "-q");
  // Taken as the file name, -q must not switch on quiet as well.
  EXPECT_FALSE(words.batch.quiet);
}

TEST(CommandLine, BatchSettingsAreTaken) {
  const CommandLine cl = parse_command_line(
      {"write", "16c84", "prog.hex", "--lpt=2", "--no-fast-erase", "--pin7=high",
       "--pic-config=3FF1", "--format=srec", "--no-erase", "--no-verify", "--no-blank-check",
       "--force", "--yes", "--sim-fault=stuck-low:0x10:80", "--sim-fault=slow:20:50",
       "--sim-fault=wrong-id:c2:a4", "--sim-fault=never-erases"});
  ASSERT_EQ(cl.action, Action::Batch) << cl.error;
  const BatchRequest& b = cl.batch;
  EXPECT_EQ(b.lpt, 2);
  // fast_erase is an optional, and an empty one does not equal false, so this also proves that
  // --no-fast-erase set it.
  EXPECT_EQ(b.fast_erase, false);
  EXPECT_EQ(b.pin7_high, true);
  EXPECT_EQ(b.pic_config, 0x3FF1);
  EXPECT_EQ(b.format, FileFormat::SRecord);
  EXPECT_TRUE(b.no_erase && b.no_verify && b.no_blank_check && b.force && b.yes);
  EXPECT_FALSE(b.quiet);
  // Repeated --sim-fault options add up and keep the order given, which the indexes below depend
  // on.
  ASSERT_EQ(b.faults.size(), 4u);
  EXPECT_EQ(b.faults[0].kind, FaultKind::StuckLow);
  EXPECT_EQ(b.faults[0].address, 0x10u);
  EXPECT_EQ(b.faults[0].arg, 0x80u);
  EXPECT_EQ(b.faults[1].kind, FaultKind::Slow);
  EXPECT_EQ(b.faults[1].address, 0x20u);
  EXPECT_EQ(b.faults[1].arg, 50u);  // a factor, in decimal
  // wrong-id has no address; its manufacturer code travels in the address field and its device
  // code in arg.
  EXPECT_EQ(b.faults[2].address, 0xC2u);
  EXPECT_EQ(b.faults[2].arg, 0xA4u);
  EXPECT_EQ(b.faults[3].kind, FaultKind::NeverErases);
  // The defaults: lpt1, the batch's own erase choice left to the command, bit 0.
  const CommandLine plain = parse_command_line({"blank", "27c64", "--sim-fault=stuck-high:7FFF"});
  ASSERT_EQ(plain.action, Action::Batch) << plain.error;
  EXPECT_EQ(plain.batch.lpt, 1);
  // Empty means that neither erase option was given, which is different from an explicit no.
  EXPECT_FALSE(plain.batch.fast_erase.has_value());
  // With no bits given, the fault takes the mask 01. The checked at() throws if the fault list is
  // empty.
  EXPECT_EQ(plain.batch.faults.at(0).arg, 0x01u);
  EXPECT_EQ(parse_command_line({"--fast-erase", "erase", "28f010"}).batch.fast_erase, true);
}

TEST(CommandLine, HelpNamesEveryOption) {
  const std::string help = usage_text();
  // The options are searched for with their value forms, so a change to the accepted values shown
  // in the help must be made here too.
  for (const char* option : {"--port=sim|parport|io", "--lpt1=DEV", "--lpt2=DEV",
                             "--trace=FILE.vcd", "--socket=TYPE[:FILE]", "--realtime",
                             "--help", "--version", "--lpt=1|2", "--offset=HEX", "--fast-erase",
                             "--no-fast-erase", "--pin7=low|high", "--pic-config=WORD",
                             "--format=FORMAT", "--no-erase", "--no-verify", "--no-blank-check",
                             "--force", "--yes", "--quiet", "--sim-fault=KIND"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // The commands, the exit statuses, and where the devices are listed.
  for (const CommandInfo& c : commands())
    EXPECT_NE(help.find(std::string("  ") + c.name), std::string::npos) << c.name;
  // The leading spaces tie each number to its line in the status list, so that a digit elsewhere
  // in the help cannot match.
  for (const char* status : {"  0  done", "  1  the chip action failed", "  2  bad command line",
                             "  3  the board or the port", "128+N"})
    EXPECT_NE(help.find(status), std::string::npos) << status;
  EXPECT_NE(help.find("tarn devices"), std::string::npos);
  // The short forms, where GNU tools put them; --offset has none.
  for (const char* option : {"  -h, --help", "  -V, --version", "  -q, --quiet", "  -v, --verbose",
                             "  -f, --force", "  -y, --yes", "      --offset=HEX"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(CommandLine, HelpLinesFitSeventyNineColumns) {
  std::istringstream help(usage_text());
  // getline drops the line break, so the size is that of the text alone. It counts bytes, which
  // equal columns as long as the help is plain ASCII. An empty help text would pass this loop
  // unchecked, but the test above would fail on it.
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
