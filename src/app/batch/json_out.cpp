/*
 * Turns command results and device descriptions into JSON, one object to a line. A result is built
 * field by field from a BatchResult, with some keys present only when the command produced their
 * data. The device listing and the info output share the same device fields, and info adds the key
 * and value lines parsed back from its printed text. Keys come out in the order they are first
 * assigned, so moving an assignment changes the output.
 */
#include "app/batch/json_out.h"

#include <nlohmann/json.hpp>

#include "app/batch/listing.h"

// Fields in the order the manual page gives them.
using json = nlohmann::ordered_json;

namespace {

// Texts from the outside (a file name in a message) need not be UTF-8: replaced, not
// refused.
std::string line_of(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n"; }

json device_fields(const BatchDevice& d) {
  json commands = json::array();
  for (const char* name : action_names(device_actions(d))) commands.push_back(name);
  // An empty text means there are no switch settings to show, and becomes null so that the key is
  // still there.
  const std::string dip = dip_switches(d);
  return json{{"name", d.name},
              {"family", device_group_name(d.group)},
              {"size", device_capacity(d)},
              {"unit", device_is_pic(d.group) ? "words" : "bytes"},
              {"dip", dip.empty() ? json(nullptr) : json(dip)},
              {"commands", commands}};
}

// Converted before the division, which keeps the fraction: 1500000000 ns gives 1.5.
double seconds(uint64_t ns) { return static_cast<double>(ns) / 1e9; }

}  // namespace

std::string result_json(const BatchResult& r) {
  json j;
  j["command"] = command_info(r.command).name;
  j["device"] = r.device.empty() ? json(nullptr) : json(r.device);
  j["outcome"] = outcome_name(r.outcome());
  j["status"] = r.status;
  // The failure key is present either way, null on success. Inside it only the message is certain;
  // the optional values are tested for presence, so an address or chip value of 0 is still
  // written.
  if (r.failure) {
    json f{{"message", r.failure->message}};
    if (!r.failure->what.empty()) f["what"] = r.failure->what;
    if (r.failure->address) f["address"] = *r.failure->address;
    if (r.failure->chip) f["chip"] = *r.failure->chip;
    if (r.failure->file) f["file"] = *r.failure->file;
    j["failure"] = f;
  } else {
    j["failure"] = nullptr;
  }
  if (r.id)
    j["id"] = json{{"manufacturer", r.id->manufacturer},
                   {"device", r.id->device},
                   {"match", r.id->verdict},
                   {"message", r.id->message}};
  if (r.sums) {
    j["crc32"] = r.sums->crc32;
    j["sha1"] = r.sums->sha1;
  }
  // For these two commands unstable is written even when empty, so a reader can tell "no
  // differences" from "not compared".
  if (r.command == Command::Read || r.command == Command::Verify) {
    j["passes"] = r.passes;
    json cells = json::array();
    for (const PassDifference& d : r.unstable)
      cells.push_back(json{{"address", d.address}, {"bits", d.bits}, {"values", d.values}});
    j["unstable"] = cells;
  }
  j["cut_loads_reloaded"] = r.cut_loads_reloaded;
  j["board_seconds"] = seconds(r.board_ns);
  j["wall_seconds"] = seconds(r.wall_ns);
  return line_of(j);
}

std::string device_json(const BatchDevice& d) { return line_of(device_fields(d)); }

// Takes the printed info text apart again, so its "key: value" line format is relied on here.
std::string info_json(const BatchDevice& d, const std::string& info_text) {
  json j = device_fields(d);
  json fields = json::object();
  size_t start = 0;
  while (start < info_text.size()) {
    size_t end = info_text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then passes the size and
    // the loop ends.
    if (end == std::string::npos) end = info_text.size();
    const std::string line = info_text.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(": ");
    if (line.empty() || line[0] == ' ' || colon == std::string::npos) continue;  // the drawing
    // Split at the first ": ", so the value may itself contain another.
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    // A key seen once holds a string; a second line with it turns that into an array of both, and
    // later ones are appended. Lines "A: 1", "A: 2" and "A: 3" give ["1", "2", "3"].
    if (!fields.contains(key)) fields[key] = value;
    else if (fields[key].is_array()) fields[key].push_back(value);
    else fields[key] = json::array({fields[key], value});
  }
  j["info"] = fields;
  j["command"] = "info";
  j["device"] = d.name;
  j["outcome"] = "ok";
  j["status"] = 0;
  return line_of(j);
}
