// The socket of the simulated board. By default it follows the Device menu: each
// device type gets its own chip the first time it is selected (fresh, erased) and
// keeps it for the run, so what was programmed is still there when the type is chosen
// again. With --socket=TYPE[:FILE] one chip stays in the socket whatever is selected,
// its contents kept in FILE.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "platform/sim_port.h"
#include "platform/socket.h"
#include "sim/chip.h"
#include "sim/wiring.h"

namespace platform {

namespace {

sim::Board* g_board = nullptr;
std::map<std::string, std::unique_ptr<sim::Chip>, std::less<>> g_kept;  // chips out of the socket
std::string g_current;  // the device whose chip is in the socket
bool g_fixed = false;
std::string g_fixed_file;

// Takes the chip in the socket out and keeps it under its device name.
void put_away() {
  if (!g_board) return;
  auto chip = g_board->remove();
  if (chip && !g_current.empty()) g_kept[g_current] = std::move(chip);
  g_current.clear();
}

}  // namespace

sim::Board* sim_board() { return g_board; }

void socket_reset() {
  g_kept.clear();
  g_current.clear();
  g_fixed = false;
  g_fixed_file.clear();
}

void socket_attach(sim::Board* board) {
  socket_reset();
  g_board = board;
}

void socket_select(std::string_view device_name) {
  if (!g_board || g_fixed) return;
  if (device_name == g_current && g_board->chip()) return;
  put_away();
  std::unique_ptr<sim::Chip> chip;
  if (auto it = g_kept.find(device_name); it != g_kept.end()) {
    chip = std::move(it->second);
    g_kept.erase(it);
  } else {
    chip = sim::make_chip(device_name);
  }
  g_current = std::string(device_name);
  g_board->insert(std::move(chip), sim::wiring_for(device_name));
}

void socket_insert(std::string_view device_name, std::unique_ptr<sim::Chip> chip) {
  if (!g_board) return;
  put_away();
  if (auto it = g_kept.find(device_name); it != g_kept.end()) g_kept.erase(it);
  g_current = std::string(device_name);
  g_board->insert(std::move(chip), sim::wiring_for(device_name));
}

std::string socket_fix(std::string_view socket_arg) {
  if (!g_board) return "--socket needs the simulated board (--port=sim)";
  const size_t colon = socket_arg.find(':');
  const std::string type(socket_arg.substr(0, colon));
  const std::string file = colon == std::string_view::npos ? "" : std::string(socket_arg.substr(colon + 1));
  const sim::Wiring wiring = sim::wiring_for(type);
  if (wiring.kind == sim::SocketKind::None) return "--socket: unknown device type \"" + type + "\"";
  auto chip = sim::make_chip(type);
  if (!chip) return "--socket: no simulated chip of type \"" + type + "\"";
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.bad()) return "--socket: cannot read " + file;
      chip->load_contents(bytes);
    } else if (std::FILE* probe = std::fopen(file.c_str(), "rb")) {
      std::fclose(probe);
      return "--socket: cannot read " + file;
    }
  }
  put_away();
  g_board->insert(std::move(chip), wiring);
  g_current = type;
  g_fixed = true;
  g_fixed_file = file;
  return "";
}

std::string socket_save() {
  if (!g_fixed || g_fixed_file.empty() || !g_board || !g_board->chip()) return "";
  const std::vector<uint8_t> bytes = g_board->chip()->contents();
  // Written beside the file first, so that a failed write never loses the old contents.
  const std::string temp = g_fixed_file + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return "cannot write the socket file " + g_fixed_file;
    }
  }
  if (std::rename(temp.c_str(), g_fixed_file.c_str()) != 0) {
    std::remove(temp.c_str());
    return "cannot write the socket file " + g_fixed_file;
  }
  return "";
}

}  // namespace platform
