// Options are "--name" or "--name=value"; a value may also follow as the next argument.
#include "app/cli.h"

#include <string_view>

#include "platform/socket.h"

#ifndef TARN_VERSION
#define TARN_VERSION "0"
#endif

namespace {

enum class Opt { Help, Version, Port, Lpt1, Lpt2, Trace, Socket, Realtime };

struct OptionInfo {
  std::string_view name;
  Opt opt;
  bool takes_value;
};

constexpr OptionInfo kOptions[] = {
    {"help", Opt::Help, false},    {"version", Opt::Version, false},
    {"port", Opt::Port, true},     {"lpt1", Opt::Lpt1, true},
    {"lpt2", Opt::Lpt2, true},     {"trace", Opt::Trace, true},
    {"socket", Opt::Socket, true}, {"realtime", Opt::Realtime, false},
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

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  bool help = false, version = false;
  bool sim_only_option = false;  // --socket or --realtime given
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
      return error("unexpected argument '" + arg + "'");
    std::string_view body(arg);
    body.remove_prefix(2);
    const size_t eq = body.find('=');
    const std::string_view name = body.substr(0, eq);
    const OptionInfo* option = find_option(name);
    if (option == nullptr) return error("unknown option '--" + std::string(name) + "'");

    std::string value;
    if (option->takes_value) {
      if (eq != std::string_view::npos)
        value = std::string(body.substr(eq + 1));
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return error("option '--" + std::string(name) + "' needs a value");
      if (value.empty()) return error("option '--" + std::string(name) + "' needs a value");
    } else if (eq != std::string_view::npos) {
      return error("option '--" + std::string(name) + "' takes no value");
    }

    switch (option->opt) {
      case Opt::Help:
        help = true;
        break;
      case Opt::Version:
        version = true;
        break;
      case Opt::Port:
        if (value != "sim" && value != "parport" && value != "io")
          return error("unknown port '" + value + "' (use sim, parport or io)");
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
        if (value.front() == ':') return error("option '--socket' needs a chip type");
        const size_t colon = value.find(':');
        const std::string typed = value.substr(0, colon);
        const std::string type = platform::socket_type(typed);
        if (type.empty())
          return error("unknown chip type '" + typed + "' for --socket; the types are " +
                       platform::socket_type_list() + " (in any case)");
        cl.options.socket_spec = colon == std::string::npos ? type : type + value.substr(colon);
        sim_only_option = true;
        break;
      }
      case Opt::Realtime:
        cl.options.realtime = true;
        sim_only_option = true;
        break;
    }
  }
  if (help) {
    cl.action = CommandLine::Action::Help;
  } else if (version) {
    cl.action = CommandLine::Action::Version;
  } else if (sim_only_option && cl.options.port != "sim") {
    return error("--socket and --realtime work with the simulated board (--port=sim) only");
  }
  return cl;
}

std::string version_text() { return "tarn " TARN_VERSION "\n"; }

std::string usage_text() {
  return "Usage: tarn [OPTION]...\n"
         "Text-mode programmer for a board on the PC printer port: EPROMs, EEPROMs,\n"
         "flash, I2C and Microwire EEPROMs, PIC micros. Without options it runs on a\n"
         "simulated board whose socket follows the Device menu.\n"
         "\n"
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
         "The terminal must have at least 80 x 25 characters.\n"
         "\n"
         "Exit status: 0 after File/Exit or a confirmed quit, 1 when the port or the\n"
         "terminal cannot be used, 2 for a bad command line.\n"
         "\n"
         "The keys, the menus and real boards: man tarn\n";
}
