// Options as GNU tools take them: "--name" or "--name=value" (a value may also follow as
// the next argument), a long name shortened to any prefix that names one option only,
// single-letter flags alone or together ("-qy"), and "--" to end the options.
#include "app/cli.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/socket.h"

#ifndef TARN_VERSION
// This fallback must be a string literal, since version_text joins it to its neighbours by literal
// concatenation. A value given by the build takes precedence.
#define TARN_VERSION "0"
#endif

namespace {

// A new enumerator needs a row in kOptions and a case in take_value or take_flag, whichever its
// takes_value selects. take_value's switch has no default, so a compiler that warns about
// unhandled enumerators points out a gap there; take_flag ends in a default and gives no such
// hint.
enum class Opt {
  Help, Version, Port, Lpt1, Lpt2, Trace, Socket, Realtime,
  // The batch mode's
  Lpt, Offset, FastErase, NoFastErase, Pin7, PicConfig, Format, NoErase, NoVerify,
  NoBlankCheck, Force, Yes, Quiet, Verbose, SimFault, Protect, Unprotect, Passes, Json, Timing,
};

// One row of the option table. The name is stored without its dashes, and messages are built from
// it, so a shortened option is reported under its full name.
struct OptionInfo {
  std::string_view name;
  Opt opt;
  bool takes_value;
  bool batch_only;  // meaningful with a command only
  // Letters must stay on rows without a value: the single-letter path of parse_command_line does
  // not look at takes_value and hands the option straight to take_flag, which ignores value
  // options.
  char letter = 0;  // the short form ("-h"), flags only
};

// Adding a row can make a prefix that used to work ambiguous. With these rows "--no-v" means
// no-verify, while "--p" fits port, pin7, pic-config, protect and passes. The order of rows is
// also the order in which an ambiguity message lists them.
constexpr OptionInfo kOptions[] = {
    {"help", Opt::Help, false, false, 'h'},
    {"version", Opt::Version, false, false, 'V'},
    {"port", Opt::Port, true, false},
    {"lpt1", Opt::Lpt1, true, false},
    {"lpt2", Opt::Lpt2, true, false},
    {"trace", Opt::Trace, true, false},
    {"socket", Opt::Socket, true, false},
    {"realtime", Opt::Realtime, false, false},
    {"lpt", Opt::Lpt, true, true},
    {"offset", Opt::Offset, true, true},
    {"fast-erase", Opt::FastErase, false, true},
    {"no-fast-erase", Opt::NoFastErase, false, true},
    {"pin7", Opt::Pin7, true, true},
    {"pic-config", Opt::PicConfig, true, true},
    {"format", Opt::Format, true, true},
    {"no-erase", Opt::NoErase, false, true},
    {"no-verify", Opt::NoVerify, false, true},
    {"no-blank-check", Opt::NoBlankCheck, false, true},
    {"force", Opt::Force, false, true, 'f'},
    {"yes", Opt::Yes, false, true, 'y'},
    {"quiet", Opt::Quiet, false, true, 'q'},
    {"verbose", Opt::Verbose, false, true, 'v'},
    {"sim-fault", Opt::SimFault, true, true},
    {"protect", Opt::Protect, false, true},
    {"unprotect", Opt::Unprotect, false, true},
    {"passes", Opt::Passes, true, true},
    {"json", Opt::Json, false, true},
    {"timing", Opt::Timing, false, true},
};

// The option a long name names: the one of that name, else the only one it begins.
// nullptr with the message when none or several fit.
const OptionInfo* find_option(std::string_view name, std::string& message) {
  std::vector<const OptionInfo*> fits;
  for (const OptionInfo& option : kOptions) {
    // An exact name wins at once, even when longer names have already been collected: "lpt" passes
    // lpt1 and lpt2 first and still ends at its own row.
    if (option.name == name) return &option;
    // An empty name begins every option, so "--=x" is reported as ambiguous, not as unknown.
    if (option.name.starts_with(name)) fits.push_back(&option);
  }
  if (fits.size() == 1) return fits.front();
  if (fits.empty()) {
    message = "unknown option '--" + std::string(name) + "'";
  } else {
    message = "option '--" + std::string(name) + "' is ambiguous; it may be";
    // The first candidate follows a space and the others a comma, so "--ver" gives "it may be
    // --version, --verbose".
    for (const OptionInfo* option : fits)
      message += std::string(option == fits.front() ? " " : ", ") + "--" + std::string(option->name);
  }
  return nullptr;
}

// Case matters here: 'V' is the version and 'v' is verbose. Letters are never shortened or matched
// against long names.
const OptionInfo* find_letter(char letter) {
  for (const OptionInfo& option : kOptions)
    if (option.letter != 0 && option.letter == letter) return &option;
  return nullptr;
}

// Starts from a fresh CommandLine, so settings taken from the arguments before the faulty one do
// not reach the caller along with the message.
CommandLine error(std::string message) {
  CommandLine result;
  result.action = CommandLine::Action::Error;
  result.error = std::move(message);
  return result;
}

// "" when the option's value was taken into cl, else the message.
std::string take_value(Opt opt, const std::string& value, CommandLine& cl) {
  // The caller guarantees a value that is not empty. A repeated option overwrites the earlier
  // value, except for --sim-fault, which collects. On a bad value the message goes back and the
  // caller drops cl as a whole.
  BatchRequest& b = cl.batch;
  switch (opt) {
    // Flags are listed only to keep the switch complete without a default; parse_command_line
    // sends them to take_flag instead.
    case Opt::Help:
    case Opt::Version:
    case Opt::Realtime:
    case Opt::FastErase:
    case Opt::NoFastErase:
    case Opt::NoErase:
    case Opt::NoVerify:
    case Opt::NoBlankCheck:
    case Opt::Force:
    case Opt::Protect:
    case Opt::Unprotect:
    case Opt::Yes:
    case Opt::Quiet:
    case Opt::Json:
    case Opt::Verbose:
    case Opt::Timing:
      break;
    case Opt::Port:
      if (value != "sim" && value != "parport" && value != "io")
        return "unknown port '" + value + "' (use sim, parport or io)";
      cl.options.port = value;
      break;
    case Opt::Lpt1:
      cl.options.lpt1_device = value;
      break;
    case Opt::Lpt2:
      cl.options.lpt2_device = value;
      break;
    case Opt::Trace:
      cl.options.trace_file = value;
      break;
    case Opt::Socket: {
      // front() needs at least one character, which the caller's check for an empty value ensures.
      // A leading colon would mean a file without a chip type.
      if (value.front() == ':') return "option '--socket' needs a chip type";
      // Only the first colon divides type from file, so a file name may contain colons itself.
      // Without a colon, find gives npos and the whole value is the type.
      const size_t colon = value.find(':');
      const std::string typed = value.substr(0, colon);
      const std::string type = platform::socket_type(typed);
      if (type.empty())
        return "unknown chip type '" + typed + "' for --socket; the types are " +
               platform::socket_type_list() + " (in any case)";
      // The name socket_type returned replaces what was typed, while the rest is kept as it was:
      // "27c256:rom.bin" splits at index 6 and ":rom.bin" is appended unchanged. The test for npos
      // is needed because substr would throw on that position.
      cl.options.socket_spec = colon == std::string::npos ? type : type + value.substr(colon);
      break;
    }
    case Opt::Lpt:
      if (value != "1" && value != "2") return "--lpt takes 1 or 2, not '" + value + "'";
      // Only "1" and "2" get past the check above, so everything that is not "1" here is port 2.
      b.lpt = value == "1" ? 1 : 2;
      break;
    case Opt::Offset: {
      uint32_t v = 0;
      // The limit 7FFFF is 19 bits, the highest address of a 512 KB space.
      if (!parse_hex(value, 0x7FFFF, v))
        return "--offset takes a hexadecimal address up to 7FFFF, not '" + value + "'";
      b.offset = v;
      break;
    }
    case Opt::Pin7:
      if (value != "low" && value != "high") return "--pin7 takes low or high, not '" + value + "'";
      b.pin7_high = value == "high";
      break;
    case Opt::PicConfig: {
      uint32_t v = 0;
      if (!parse_hex(value, 0x3FFF, v))
        return "--pic-config takes a hexadecimal word up to 3FFF, not '" + value + "'";
      // The limit 3FFF is 14 bits wide, so an accepted word fits the 16-bit field and the cast
      // drops nothing.
      b.pic_config = static_cast<uint16_t>(v);
      break;
    }
    case Opt::Format: {
      const std::optional<FileFormat> f = file_format_named(value);
      if (!f) return "unknown file format '" + value + "' (use auto, hex, srec or bin)";
      b.format = *f;
      break;
    }
    case Opt::Passes: {
      uint32_t n = 0;
      const char* const end = value.data() + value.size();
      // The number must use up the whole text. "3x" stops before the end, "-1" and "+3" are no
      // unsigned number to from_chars, a value too large for 32 bits sets ec, and "0" fails the
      // lower bound. The range test comes last, so n is judged only after a complete conversion.
      if (const auto [stop, ec] = std::from_chars(value.data(), end, n);
          ec != std::errc{} || stop != end || n < 1 || n > kMostPasses)
        return "--passes takes a number from 1 to " + std::to_string(kMostPasses) + ", not '" + value + "'";
      b.passes = n;
      break;
    }
    case Opt::SimFault: {
      SimFault fault;
      if (std::string message = parse_sim_fault(value, fault); !message.empty()) return message;
      // Faults are appended, so --sim-fault may be given several times and their order is kept.
      b.faults.push_back(fault);
      break;
    }
  }
  return "";
}

// Help and version go into the caller's own variables instead of cl.action, because parsing
// continues after them and a later bad argument must still be reported.
void take_flag(Opt opt, CommandLine& cl, bool& help, bool& version) {
  BatchRequest& b = cl.batch;
  switch (opt) {
    case Opt::Help: help = true; break;
    case Opt::Version: version = true; break;
    case Opt::Realtime: cl.options.realtime = true; break;
    case Opt::FastErase: b.fast_erase = true; break;
    // Both erase flags write the same field, so the last one on the command line decides.
    case Opt::NoFastErase: b.fast_erase = false; break;
    case Opt::NoErase: b.no_erase = true; break;
    case Opt::NoVerify: b.no_verify = true; break;
    case Opt::NoBlankCheck: b.no_blank_check = true; break;
    case Opt::Force: b.force = true; break;
    case Opt::Yes: b.yes = true; break;
    case Opt::Quiet: b.quiet = true; break;
    // Protect and unprotect are separate fields and may both be set: one takes effect before the
    // write, the other after the verify.
    case Opt::Protect: b.protect = true; break;
    case Opt::Unprotect: b.unprotect = true; break;
    case Opt::Json: b.json = true; break;
    case Opt::Verbose: b.verbose = true; break;
    case Opt::Timing: b.timing = true; break;
    default: break;
  }
}

}  // namespace

// Works in two passes: the loop sorts the arguments into options and words, then the checks that
// depend on several options or on the command run on the finished result. That is why options may
// stand on either side of the command. The first error ends the parse.
CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  bool help = false, version = false;
  bool options_end = false;
  std::vector<std::string> words;
  std::vector<std::string> batch_options;  // the batch-only options given, for a message
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a word, since it stands for standard input or output, and so is an empty
    // argument. After "--" everything is a word, even a second "--".
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    // What gets here has at least two characters and begins with a dash, so the letter loop below
    // runs at least once.
    if (arg.compare(0, 2, "--") != 0) {
      // Single-letter flags, one or several after the dash.
      for (size_t k = 1; k < arg.size(); ++k) {
        const OptionInfo* option = find_letter(arg[k]);
        if (option == nullptr) return error("unknown option '-" + std::string(1, arg[k]) + "'");
        if (option->batch_only) batch_options.push_back("-" + std::string(1, arg[k]));
        // Flags take effect one by one: "-qy" sets quiet, then yes. "-q5" sets quiet and then
        // fails on the 5, which discards the result.
        take_flag(option->opt, cl, help, version);
      }
      continue;
    }
    // The view refers to the string inside args, so it stays valid for this turn of the loop
    // without a copy.
    std::string_view body(arg);
    body.remove_prefix(2);
    // Splitting at the first '=' lets a value contain more of them: "--trace=a=b" names the file
    // "a=b". When there is none, eq is npos and substr(0, eq) gives the whole name.
    const size_t eq = body.find('=');
    std::string message;
    const OptionInfo* option = find_option(body.substr(0, eq), message);
    if (option == nullptr) return error(message);
    const std::string name = "--" + std::string(option->name);
    if (option->batch_only) batch_options.push_back(name);

    if (option->takes_value) {
      std::string value;
      if (eq != std::string_view::npos)
        value = std::string(body.substr(eq + 1));
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return error("option '" + name + "' needs a value");
      // Catches "--trace=" as well as an empty next argument; take_value relies on this.
      if (value.empty()) return error("option '" + name + "' needs a value");
      if (std::string bad = take_value(option->opt, value, cl); !bad.empty()) return error(bad);
    } else if (eq != std::string_view::npos) {
      return error("option '" + name + "' takes no value");
    } else {
      take_flag(option->opt, cl, help, version);
    }
  }
  // Help beats version, and both beat the checks below, so "--help -q -v" still shows the help. An
  // error found in the loop has already returned: "--help --bogus" is an error.
  if (help) {
    cl.action = CommandLine::Action::Help;
    return cl;
  }
  if (version) {
    cl.action = CommandLine::Action::Version;
    return cl;
  }
  if (cl.batch.quiet && cl.batch.verbose) return error("--quiet and --verbose do not go together");
  // Compared only after all arguments are read, so --socket may come before or after --port.
  const bool sim_only = !cl.options.socket_spec.empty() || cl.options.realtime ||
                        !cl.batch.faults.empty();
  if (sim_only && cl.options.port != "sim")
    return error("--socket, --realtime and --sim-fault work with the simulated board (--port=sim) only");
  if (words.empty()) {
    // An option that belongs to a command would have no effect on the interactive program, so it
    // is refused, not ignored. Only the first one given is named, in the form the letter or the
    // full long name has.
    if (!batch_options.empty())
      return error(batch_options.front() + " goes with a command (tarn --help lists them)");
    // The action is still Run, its default, which starts the interactive program.
    return cl;
  }
  const CommandInfo* command = find_command(words.front());
  if (command == nullptr) return error("unknown command '" + words.front() + "'");
  // The command word goes first, so that the counts least and most, and later batch.words, cover
  // only the words after it.
  words.erase(words.begin());
  if (words.size() < command->least || words.size() > command->most) {
    // The space is added only when the command takes words, which keeps the usage text free of a
    // trailing blank.
    std::string usage = std::string(command->name) + (*command->words ? " " : "") + command->words;
    return error((words.size() < command->least ? "too few" : "too many") +
                 std::string(" words for the command: tarn ") + usage);
  }
  cl.action = CommandLine::Action::Batch;
  cl.batch.command = command->command;
  cl.batch.words = std::move(words);
  return cl;
}

std::string version_text() { return "tarn " TARN_VERSION "\n"; }

namespace {

// --help: the options with their explanation, wrapped to lines of at most kHelpWidth
// columns, the explanation from kHelpColumn on.
constexpr size_t kHelpWidth = 79;
// Counted from zero: the name part is padded to 30 characters, which leaves 49 for the
// explanation.
constexpr size_t kHelpColumn = 30;

// These texts are kept apart from kOptions and nothing ties the two together, so a new option has
// to be entered in both places.
struct OptionHelp {
  // Needs at least two characters; add_option looks at the second one to tell a long-only name
  // from one with a letter.
  const char* option;  // "-h, --help" or "--port=..."
  const char* text;
};

constexpr OptionHelp kBoardHelp[] = {
    {"--port=sim|parport|io",
     "the board: simulated (default), a real board through the Linux parallel-port "
     "driver, or direct port I/O (root, x86)"},
    {"--lpt1=DEV", "ppdev file for lpt1 (default /dev/parport0)"},
    {"--lpt2=DEV", "ppdev file for lpt2 (default /dev/parport1)"},
    {"--trace=FILE.vcd", "write every line change to a VCD logic trace"},
    {"--socket=TYPE[:FILE]",
     "simulated board: keep this chip in the socket whatever is selected, its contents "
     "loaded from and saved to FILE (TYPE: a device as the Device menu names it, 27C256)"},
    {"--realtime", "simulated board: wait in real time"},
    {"-h, --help", "show this text and exit"},
    {"-V, --version", "show the version and exit"},
};

// The --sim-fault row has to stay last: its text ends in "KIND is one of", and usage_text
// continues directly with the list of kinds.
constexpr OptionHelp kCommandHelp[] = {
    {"--lpt=1|2", "the port the board is on (default 1)"},
    {"--offset=HEX", "device address of file address 0 (byte-wide parts)"},
    {"--fast-erase", "28F erase without the zero pass, checking every 20th byte"},
    {"--no-fast-erase",
     "28F erase with the zero pass and every byte checked (the default of the batch mode)"},
    {"--pin7=low|high", "the level of pin 7 of a 24Cxx (default low)"},
    {"--pic-config=WORD",
     "the PIC configuration word to program (hexadecimal), instead of the file's"},
    {"--format=FORMAT", "read (and write) FILE as hex, srec or bin, not as its content or name says"},
    {"--no-erase", "write: leave out the erase before programming"},
    {"--no-verify", "write: leave out the compare after programming"},
    {"--no-blank-check",
     "write: leave out the check that an EPROM can take the file without erasing"},
    {"-f, --force", "erase, write: go on when the chip's ID is not the device's"},
    {"-y, --yes", "real board: do not wait for Enter after the DIP switch settings"},
    {"--unprotect", "write: turn a 28C's software data protection off first"},
    {"--protect", "write: turn it on after the verify"},
    {"-q, --quiet", "print errors and the result line only"},
    {"-v, --verbose",
     "a line for each phase with its time on the board and on the clock, and the ID "
     "and the board's test in full"},
    {"--passes=N",
     "read, verify: read the chip N times (default 1); read reports the bytes that differ "
     "and keeps the value most passes read, verify wants every pass to match"},
    {"--json", "print the result as one JSON object on standard output"},
    {"--timing", "check: also measure the port's timing on this machine"},
    {"--sim-fault=KIND[:ADDRESS[:ARG]]", "simulated board: give the chip a fault; KIND is one of"},
};

// One option: the name indented as GNU tools do (long-only names under the long names
// of the others), its text wrapped at word ends.
void add_option(std::string& text, const OptionHelp& help) {
  // Six spaces equal the two-space indent plus "-h, ", so all long names begin in the same column.
  std::string line = help.option[1] == '-' ? "      " : "  ";
  line += help.option;
  // At least two spaces must separate name and text. "--port=sim|parport|io" makes 27 characters
  // with its indent and stays on the line; the --sim-fault name makes 38 and gets a line to
  // itself, its text starting below.
  if (line.size() + 2 > kHelpColumn) {
    text += line + "\n";
    line.clear();
  }
  line.resize(kHelpColumn, ' ');
  std::string_view rest = help.text;
  bool first = true;
  while (!rest.empty()) {
    const size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    // The extra 1 is the space before the word; a line of exactly 79 is still allowed. The first
    // word of a line is placed without this test, so a word too long for the width gets its own
    // line instead of leaving an empty one before it.
    if (!first && line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n";
      line.assign(kHelpColumn, ' ');
      first = true;
    }
    line += (first ? "" : " ") + std::string(word);
    first = false;
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  }
  // The loop writes a line only when the next word does not fit, so the last one is still pending
  // here.
  text += line + "\n";
}

// Taking the array by reference lets the compiler deduce its length, so the tables need no count
// or end marker.
template <size_t N>
void add_options(std::string& text, const OptionHelp (&table)[N]) {
  for (const OptionHelp& help : table) add_option(text, help);
}

}  // namespace

std::string usage_text() {
  std::string text =
      "Usage: tarn [OPTION]...\n"
      "  or:  tarn [OPTION]... COMMAND [DEVICE [FILE]]\n"
      "Text-mode programmer for a board on the PC printer port: EPROMs, EEPROMs,\n"
      "flash, I2C and Microwire EEPROMs, PIC micros. Without a command it runs the\n"
      "interactive program, on a simulated board whose socket follows the Device menu\n"
      "unless --port says otherwise. With a command it runs one chip action without\n"
      "the screen: progress on standard error, results on standard output.\n"
      "\n"
      "Commands:\n";
  for (const CommandInfo& c : commands()) {
    std::string head = std::string(c.name) + (*c.words ? " " : "") + c.words;
    // Pads to 22 characters so that descriptions line up in column 24 after the indent; a longer
    // head still gets one space before its description.
    head.resize(std::max<size_t>(head.size() + 1, 22), ' ');
    text += "  " + head + c.description + "\n";
  }
  text +=
      "DEVICE is a name that 'tarn devices' lists, in any case (27c256). FILE is read\n"
      "by its content (Intel HEX, S-records, else binary) and written as its extension\n"
      "says (.hex Intel HEX, .srec .s19 .s28 .s37 .mot S-records, else binary); - is\n"
      "standard input or output.\n"
      "\n"
      "Board and platform:\n";
  add_options(text, kBoardHelp);
  text += "\nWith a command:\n";
  add_options(text, kCommandHelp);
  // The fault kinds, as many a line as fit.
  std::string line(kHelpColumn - 1, ' ');
  for (const FaultKindInfo& k : fault_kinds()) {
    // Each item carries its own leading space, which is why the line starts one short of
    // kHelpColumn. The last kind is recognised by its address, so fault_kinds() must give the same
    // storage on each call.
    const std::string item = std::string(" ") + k.name + (&k == &fault_kinds().back() ? "" : ",");
    if (line.size() + item.size() > kHelpWidth) {
      text += line + "\n";
      line.assign(kHelpColumn - 1, ' ');
    }
    line += item;
  }
  text += line + "\n";
  text +=
      "\n"
      "The interactive program needs a terminal of at least 80 x 25 characters.\n"
      "\n"
      "Exit status:\n"
      "  0  done (interactive: after File/Exit or a confirmed quit)\n"
      "  1  the chip action failed: not blank, verify failed, erase failed, ID\n"
      "     mismatch, not programmable without erasing (interactive: the port or the\n"
      "     terminal cannot be used)\n"
      "  2  bad command line, or a FILE that cannot be read or written\n"
      "  3  the board or the port cannot be used\n"
      "  128+N  ended by signal N, the socket unpowered\n"
      "\n"
      "The devices: tarn devices. The keys, the menus and real boards: man tarn\n";
  return text;
}
