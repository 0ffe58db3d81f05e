// Options are "--name" or "--name=value"; a value may also follow as the next argument.
#include "app/cli.h"

#include <algorithm>
#include <string_view>

#include "platform/socket.h"

#ifndef TARN_VERSION
#define TARN_VERSION "0"
#endif

namespace {

enum class Opt {
  Help, Version, Port, Lpt1, Lpt2, Trace, Socket, Realtime,
  // The batch mode's
  Lpt, Offset, FastErase, NoFastErase, Pin7, PicConfig, Format, NoErase, NoVerify,
  NoBlankCheck, Force, Yes, Quiet, SimFault, Timing,
};

struct OptionInfo {
  std::string_view name;
  Opt opt;
  bool takes_value;
  bool batch_only;  // meaningful with a command only
};

constexpr OptionInfo kOptions[] = {
    {"help", Opt::Help, false, false},
    {"version", Opt::Version, false, false},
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
    {"force", Opt::Force, false, true},
    {"yes", Opt::Yes, false, true},
    {"quiet", Opt::Quiet, false, true},
    {"sim-fault", Opt::SimFault, true, true},
    {"timing", Opt::Timing, false, true},
};

const OptionInfo* find_option(std::string_view name) {
  for (const OptionInfo& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

CommandLine error(std::string message) {
  CommandLine result;
  result.action = CommandLine::Action::Error;
  result.error = std::move(message);
  return result;
}

// "" when the option's value was taken into cl, else the message.
std::string take_value(Opt opt, const std::string& value, CommandLine& cl) {
  BatchRequest& b = cl.batch;
  switch (opt) {
    case Opt::Help:
    case Opt::Version:
    case Opt::Realtime:
    case Opt::FastErase:
    case Opt::NoFastErase:
    case Opt::NoErase:
    case Opt::NoVerify:
    case Opt::NoBlankCheck:
    case Opt::Force:
    case Opt::Yes:
    case Opt::Quiet:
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
      if (value.front() == ':') return "option '--socket' needs a chip type";
      const size_t colon = value.find(':');
      const std::string typed = value.substr(0, colon);
      const std::string type = platform::socket_type(typed);
      if (type.empty())
        return "unknown chip type '" + typed + "' for --socket; the types are " +
               platform::socket_type_list() + " (in any case)";
      cl.options.socket_spec = colon == std::string::npos ? type : type + value.substr(colon);
      break;
    }
    case Opt::Lpt:
      if (value != "1" && value != "2") return "--lpt takes 1 or 2, not '" + value + "'";
      b.lpt = value == "1" ? 1 : 2;
      break;
    case Opt::Offset: {
      uint32_t v = 0;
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
      b.pic_config = static_cast<uint16_t>(v);
      break;
    }
    case Opt::Format: {
      const std::optional<FileFormat> f = file_format_named(value);
      if (!f) return "unknown file format '" + value + "' (use auto, hex, srec or bin)";
      b.format = *f;
      break;
    }
    case Opt::SimFault: {
      SimFault fault;
      if (std::string message = parse_sim_fault(value, fault); !message.empty()) return message;
      b.faults.push_back(fault);
      break;
    }
  }
  return "";
}

void take_flag(Opt opt, CommandLine& cl, bool& help, bool& version) {
  BatchRequest& b = cl.batch;
  switch (opt) {
    case Opt::Help: help = true; break;
    case Opt::Version: version = true; break;
    case Opt::Realtime: cl.options.realtime = true; break;
    case Opt::FastErase: b.fast_erase = true; break;
    case Opt::NoFastErase: b.fast_erase = false; break;
    case Opt::NoErase: b.no_erase = true; break;
    case Opt::NoVerify: b.no_verify = true; break;
    case Opt::NoBlankCheck: b.no_blank_check = true; break;
    case Opt::Force: b.force = true; break;
    case Opt::Yes: b.yes = true; break;
    case Opt::Quiet: b.quiet = true; break;
    case Opt::Timing: b.timing = true; break;
    default: break;
  }
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  bool help = false, version = false;
  bool options_end = false;
  std::vector<std::string> words;
  std::vector<std::string> batch_options;  // the batch-only options given, for a message
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
      return error("unexpected argument '" + arg + "'");
    std::string_view body(arg);
    body.remove_prefix(2);
    const size_t eq = body.find('=');
    const std::string_view name = body.substr(0, eq);
    const OptionInfo* option = find_option(name);
    if (option == nullptr) return error("unknown option '--" + std::string(name) + "'");
    if (option->batch_only) batch_options.push_back("--" + std::string(name));

    if (option->takes_value) {
      std::string value;
      if (eq != std::string_view::npos)
        value = std::string(body.substr(eq + 1));
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return error("option '--" + std::string(name) + "' needs a value");
      if (value.empty()) return error("option '--" + std::string(name) + "' needs a value");
      if (std::string message = take_value(option->opt, value, cl); !message.empty())
        return error(message);
    } else if (eq != std::string_view::npos) {
      return error("option '--" + std::string(name) + "' takes no value");
    } else {
      take_flag(option->opt, cl, help, version);
    }
  }
  if (help) {
    cl.action = CommandLine::Action::Help;
    return cl;
  }
  if (version) {
    cl.action = CommandLine::Action::Version;
    return cl;
  }
  const bool sim_only = !cl.options.socket_spec.empty() || cl.options.realtime ||
                        !cl.batch.faults.empty();
  if (sim_only && cl.options.port != "sim")
    return error("--socket, --realtime and --sim-fault work with the simulated board (--port=sim) only");
  if (words.empty()) {
    if (!batch_options.empty())
      return error(batch_options.front() + " goes with a command (tarn --help lists them)");
    return cl;
  }
  const CommandInfo* command = find_command(words.front());
  if (command == nullptr) return error("unknown command '" + words.front() + "'");
  words.erase(words.begin());
  if (words.size() < command->least || words.size() > command->most) {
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
    head.resize(std::max<size_t>(head.size() + 1, 22), ' ');
    text += "  " + head + c.description + "\n";
  }
  text +=
      "DEVICE is a name that 'tarn devices' lists, in any case (27c256). FILE is read\n"
      "by its content (Intel HEX, S-records, else binary) and written as its extension\n"
      "says (.hex Intel HEX, .srec .s19 .s28 .s37 .mot S-records, else binary); - is\n"
      "standard input or output.\n"
      "\n"
      "Board and platform:\n"
      "  --port=sim|parport|io  the board: simulated (default), a real board through\n"
      "                         the Linux parallel-port driver, or direct port I/O\n"
      "                         (root, x86)\n"
      "  --lpt1=DEV             ppdev file for lpt1 (default /dev/parport0)\n"
      "  --lpt2=DEV             ppdev file for lpt2 (default /dev/parport1)\n"
      "  --trace=FILE.vcd       write every line change to a VCD logic trace\n"
      "  --socket=TYPE[:FILE]   simulated board: keep this chip in the socket whatever\n"
      "                         is selected, its contents loaded from and saved to FILE\n"
      "                         (TYPE: a device as the Device menu names it, 27C256)\n"
      "  --realtime             simulated board: wait in real time\n"
      "  --help                 show this text and exit\n"
      "  --version              show the version and exit\n"
      "\n"
      "With a command:\n"
      "  --lpt=1|2              the port the board is on (default 1)\n"
      "  --offset=HEX           device address of file address 0 (byte-wide parts)\n"
      "  --fast-erase           28F erase without the zero pass, checking every 20th\n"
      "                         byte\n"
      "  --no-fast-erase        28F erase with the zero pass and every byte checked\n"
      "                         (the default of the batch mode)\n"
      "  --pin7=low|high        the level of pin 7 of a 24Cxx (default low)\n"
      "  --pic-config=WORD      the PIC configuration word to program (hexadecimal),\n"
      "                         instead of the file's\n"
      "  --format=FORMAT        read (and write) FILE as hex, srec or bin, not as its\n"
      "                         content or name says\n"
      "  --no-erase             write: leave out the erase before programming\n"
      "  --no-verify            write: leave out the compare after programming\n"
      "  --no-blank-check       write: leave out the check that an EPROM can take the\n"
      "                         file without erasing\n"
      "  --force                erase, write: go on when the chip's ID is not the\n"
      "                         device's\n"
      "  --yes                  real board: do not wait for Enter after the DIP switch\n"
      "                         settings\n"
      "  --quiet                print errors only\n"
      "  --timing               check: also measure the port's timing on this machine\n"
      "  --sim-fault=KIND[:ADDRESS[:ARG]]\n"
      "                         simulated board: give the chip a fault; KIND is one of\n";
  // The kinds, as many a line as fit in 80 columns.
  std::string line = "                        ";
  for (const FaultKindInfo& k : fault_kinds()) {
    const std::string item = std::string(" ") + k.name + (&k == &fault_kinds().back() ? "" : ",");
    if (line.size() + item.size() > 80) {
      text += line + "\n";
      line = "                        ";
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
