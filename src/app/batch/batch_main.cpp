#include "app/batch/batch_main.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/batch/batch_front.h"
#include "app/batch/device_lookup.h"
#include "app/batch/family_options.h"
#include "app/batch/id_codes.h"
#include "app/batch/json_out.h"
#include "app/batch/listing.h"
#include "app/batch/passes.h"
#include "app/batch/result.h"
#include "app/batch/timing_check.h"
#include "app/catalogue.h"
#include "app/cli.h"
#include "app/options.h"
#include "buffer/buffer.h"
#include "buffer/image_file.h"
#include "buffer/pic_config.h"
#include "buffer/pic_image.h"
#include "chips/parallel/conventions.h"
#include "chips/parallel/load_window.h"
#include "chips/parallel/parallel.h"
#include "chips/parallel/protection.h"
#include "chips/routes.h"
#include "chips/serial/pic.h"
#include "core/state.h"
#include "hw/hardware_test.h"
#include "hw/port.h"
#include "platform/file_writer.h"
#include "platform/pit.h"
#include "platform/signals.h"
#include "platform/sim_fault.h"

struct BatchJob {
  BatchRequest request;
  bool real_board = false;
  const BatchDevice* device = nullptr;  // nullptr for check
  ByteImage bytes;                      // write, verify: the file, parallel parts
  PicWords words;                       // write, verify: the file, PICs
  BatchResult result;
  platform::FileWrite output;           // read: opened before the chip is read
};

// These are defaulted after the definition of BatchJob, so that the members that may destroy a job
// see a complete type.
BatchPrepared::BatchPrepared() = default;
BatchPrepared::BatchPrepared(BatchPrepared&&) noexcept = default;
BatchPrepared& BatchPrepared::operator=(BatchPrepared&&) noexcept = default;
BatchPrepared::~BatchPrepared() = default;

namespace {

// The longest chip erase of a 29F that the makers' datasheets give.
constexpr uint64_t kFlash29EraseMaxNs = 11'000'000'000ull;
constexpr const char* kFlash29EraseReason =
    "the chip did not finish erasing within 11 s, the longest the datasheets give";

// The last usage error said, for the result of --json.
std::string last_usage_error;

int usage_error(const std::string& message) {
  std::fprintf(stderr, "tarn: %s\n", message.c_str());
  last_usage_error = message;
  return kExitUsage;
}

bool is_pic(const BatchDevice& d) { return device_is_pic(d.group); }

bool has_id(DeviceGroup g) { return (kWithId & group_bit(g)) != 0; }

// UV-erased parts: programming only turns 1s into 0s.
bool is_eprom(DeviceGroup g) { return (kEprom & group_bit(g)) != 0; }

bool command_fits(Command c, const DeviceActions& a) {
  switch (c) {
    case Command::Read: return a.read;
    case Command::Write: return a.write;
    case Command::Verify: return a.verify;
    case Command::Blank: return a.blank;
    case Command::Erase: return a.erase;
    case Command::Id: return a.id;
    case Command::Protect:
    case Command::Unprotect: return a.protect;
    case Command::Devices:
    case Command::Info:
    case Command::Check: return true;
  }
  return false;
}

// digits is a minimum width, and 0 means no padding: 0x1F prints as 0x1F by default and as 0x001F
// with 4.
std::string hex(uint32_t value, int digits = 0) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

int list_devices(const BatchRequest& r) {
  const std::string pattern = r.words.empty() ? "" : r.words[0];
  const std::string listing = devices_listing(pattern);
  if (listing.empty()) return usage_error("no device fits '" + pattern + "' (tarn devices lists them all)");
  if (!r.json) {
    std::fputs(listing.c_str(), stdout);
    return 0;
  }
  // The listing's lines begin with the names of the devices that fit.
  for (size_t at = 0; at < listing.size();) {
    const size_t end = listing.find(' ', at);
    const DeviceMatch m = find_device(listing.substr(at, end - at));
    if (m.device != nullptr) std::fputs(device_json(*m.device).c_str(), stdout);
    at = listing.find('\n', at) + 1;
  }
  return 0;
}

// ---- The settings and the file, before the board ------------------------------------

// The options and the fault kind of the 28C software data protection: --protect and
// --unprotect go with a write of a part that has protection on record, and so does
// --sim-fault=protected (with any command). The one place these are checked.
std::string protection_refusal(const BatchRequest& r, const BatchDevice& d) {
  const bool has = device_actions(d).protect;
  const char* parts = "the 28C65, 28C256, 28C010 and 28C040";
  for (const auto& [given, name] : {std::pair{r.protect, "--protect"}, {r.unprotect, "--unprotect"}}) {
    if (!given) continue;
    if (!has)
      return std::string(name) + " is for " + parts + ", not the " + d.name +
             " (no software data protection on record)";
  }
  for (const SimFault& f : r.faults) {
    if (f.kind == FaultKind::Protected && !has)
      return "--sim-fault=protected is for " + std::string(parts) + ", not the " + d.name;
    // On a 28C only the protection sequences are loads that a preemption can cut.
    if (f.kind != FaultKind::Preempt || d.group != DeviceGroup::Eeprom28C) continue;
    if (!has)
      return "--sim-fault=preempt on a 28C is for " + std::string(parts) + " (their protection sequences), not the " +
             d.name;
    if (r.command == Command::Write && !r.protect && !r.unprotect)
      return "--sim-fault=preempt reaches a write of the " + d.name +
             " only through its protection sequences: give --unprotect or --protect";
  }
  return "";
}

int check_settings(const BatchJob& job) {
  const BatchRequest& r = job.request;
  const BatchDevice& d = *job.device;
  const DeviceActions actions = device_actions(d);
  if (!command_fits(r.command, actions))
    return usage_error("the " + d.name + " has no " + command_info(r.command).name +
                       " (its commands: " + actions_text(actions, ' ') + ")");
  if (std::string error = check_family_uses(r, &d); !error.empty()) return usage_error(error);
  if (r.offset && *r.offset >= device_capacity(d))
    return usage_error("--offset=" + hex(*r.offset) + " lies beyond the " + d.name + " (" +
                       hex(device_capacity(d)) + " bytes)");
  if (std::string refusal = protection_refusal(r, d); !refusal.empty()) return usage_error(refusal);
  if (r.pic_config) {
    const uint16_t mask = d.group == DeviceGroup::Pic12C50x ? 0x0FFF : 0x3FFF;
    if (*r.pic_config > mask)
      return usage_error("--pic-config=" + hex(*r.pic_config) + " has more bits than the " + d.name +
                         "'s word (" + hex(mask) + ")");
  }
  return 0;
}

int load_file(BatchJob& job) {
  const BatchRequest& r = job.request;
  const BatchDevice& d = *job.device;
  FileResult result;
  if (is_pic(d)) {
    result = load_pic_image(r.file(), r.format, device_pic_layout(d), job.words);
    if (result.ok() && r.pic_config) {
      job.words.words[kPicConfigIndex] = *r.pic_config;
      job.words.config_defined = true;
    }
  } else {
    result = load_byte_image(r.file(), r.format, device_capacity(d), job.bytes);
    const uint32_t offset = r.offset.value_or(0);
    if (result.ok() && offset + uint64_t{job.bytes.extent} > device_capacity(d))
      return usage_error(r.file() + " holds " + hex(job.bytes.extent) + " bytes: at offset " +
                         hex(offset) + " they do not fit the " + d.name);
  }
  if (!result.ok()) return usage_error(result.error);
  return 0;
}

// ---- On the board ---------------------------------------------------------------------

// Where the plain result lines go: standard output, unless it holds the image of a read
// to "-" or the JSON of --json.
std::FILE* result_stream(const BatchRequest& r) {
  const bool image_on_stdout = r.command == Command::Read && r.file() == "-";
  return r.json || image_on_stdout ? stderr : stdout;
}

// The sums of a PIC image in the binary layout a read writes.
ImageSums pic_image_sums(std::span<const uint16_t> words, const PicLayout& layout) {
  const std::string bytes = pic_image_text(FileFormat::Binary, words, layout);
  return image_sums(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void note_id(BatchResult& result, const ChipId& id, const IdCheck& c) {
  const char* verdict = c.verdict == IdVerdict::Match      ? "match"
                        : c.verdict == IdVerdict::Mismatch ? "mismatch"
                                                           : "unknown";
  result.id = IdCodes{id.manufacturer, id.device, verdict, c.message};
}

struct FrontInUse {
  // Installs a front and remembers the one before it; the destructor puts that one back, also when
  // an exception ends the scope.
  explicit FrontInUse(Front& f) : before(set_front(f)) {}
  ~FrontInUse() { set_front(before); }
  Front& before;
};

class Runner {
 public:
  Runner(BatchJob& job, ProgressPrinter& out, BatchFront& front)
      : job_(job), r_(job.request), out_(out), front_(front), results_(result_stream(job.request)) {}

  int run();

 private:
  const BatchDevice& device() const { return *job_.device; }
  DeviceGroup group() const { return device().group; }
  // The hexadecimal digits of an address and of a value in the failure lines: a PIC
  // word index and word, else a device address (at least four) and a byte.
  int address_digits() const {
    return is_pic(device()) ? 4 : std::max(4, static_cast<int>(hex(device_capacity(device()) - 1).size()) - 2);
  }
  int value_digits() const { return is_pic(device()) ? (group() == DeviceGroup::Pic12C50x ? 3 : 4) : 2; }
  ChipRoutine routine(ChipAction action) const { return device_routine(device(), action); }
  bool failed() const { return front_.failed(); }
  int status() const { return failed() ? kExitFailure : 0; }

  void select_device();
  bool board_ready();
  bool cancelled_ = false;  // the Enter prompt met the end of the input
  bool wait_for_enter();
  int check();
  int read();
  int write();
  int verify();
  int blank();
  int erase();
  int id();
  int protect();
  int unprotect();

  void load_image();
  bool read_chip();
  bool read_passes();
  std::vector<uint16_t> cells_read() const;
  void put_cells(const std::vector<uint16_t>& cells);
  void report_unstable();
  ImageSums file_sums() const;
  bool compare_by_reading();
  bool blank_by_reading(bool after_erase = false);
  bool config_compared();
  bool programmable();
  bool id_checked();
  std::optional<ChipId> read_id();
  void erase_chip();
  bool pic_protected() const;
  bool unprotect_chip();
  bool plain_writes_take();
  bool protect_chip();

  // The first difference the check finds: "what at ADDRESS: chip C, file F".
  void note_id(const ChipId& id, const IdCheck& c) { ::note_id(result_, id, c); }
  void fail_at(const char* what, uint32_t address, uint16_t chip, std::optional<uint16_t> file,
               const char* where = "", const char* why = "");

  BatchJob& job_;
  const BatchRequest& r_;
  ProgressPrinter& out_;
  BatchFront& front_;
  std::FILE* results_;  // the plain result lines
  BatchResult& result_ = job_.result;
};

void Runner::select_device() {
  const BatchDevice& d = device();
  // A device without a catalogue row is taken to be one of the two PICs that have selection calls
  // of their own, and one that is not a 16C84 is handled as a 16F84.
  if (d.row != nullptr)
    device_choose(*d.row);
  else if (d.group == DeviceGroup::Pic16C84)
    select_16c84();
  else
    select_16f84();
  // The options are stored after the selection, so that they hold over whatever it leaves in ps.
  // Value and shown text are set together: an offset of 0x4000 is shown as 004000.
  if (r_.offset) {
    ps.address_offset = *r_.offset;
    char text[16];
    std::snprintf(text, sizeof text, "%.6lX", static_cast<unsigned long>(*r_.offset));
    ps.offset_text = text;
  }
  // The batch mode erases a 28F as the datasheets ask unless told otherwise.
  ps.fast_erase = r_.fast_erase.value_or(false) ? 1 : 0;
  ps.fast_erase_text = ps.fast_erase ? "on" : "off";
  if (r_.pin7_high) {
    ps.i2c_pin7_high = *r_.pin7_high ? 1 : 0;
    ps.pin7_text = *r_.pin7_high ? "high" : "low";
  }
}

// Standard input is a terminal: waits for a line (Enter); false at the end of the input
// (Ctrl-D, a closed terminal). A stop (Ctrl-Z, a background read) is taken here, and
// after it the prompt comes again; a signal that ends the program ends the wait.
bool Runner::wait_for_enter() {
  for (;;) {
    out_.note("set the switches, put the chip in the socket and press Enter (Ctrl-C stops)");
    {
      platform::KeyWait wait;
      char c = 0;
      ssize_t n;
      while ((n = ::read(STDIN_FILENO, &c, 1)) == 1)
        if (c == '\n') return true;
      if (n != 0 && errno != EINTR) return false;
      if (n == 0) return false;
    }
    platform::port_checkpoint();  // stops here until continued; throws on an ending signal
  }
}

// Before the first chip action: on a real board the DIP switches and the chip, then
// the loop-back test on every board.
bool Runner::board_ready() {
  if (job_.real_board) {
    const std::string dip = dip_switches(device());
    if (dip.empty()) {
      out_.note("the " + device().name + " needs no DIP switch setting shown");
    } else {
      std::string lines = dip_drawing(dip);
      out_.note("DIP switches for the " + device().name + " (U up, D down): " + dip);
      std::fputs(lines.c_str(), stderr);
    }
    if (!r_.yes && isatty(STDIN_FILENO) && !wait_for_enter()) {
      front_.fail("cancelled: the input ended before Enter");
      cancelled_ = true;
      return false;
    }
  }
  if (hardware_test(1) != 0) return false;
  out_.detail("board: the loop-back test passed on " + ps.port_name +
              " (the serial input follows the data line, high and low)");
  return true;
}

void Runner::fail_at(const char* what, uint32_t address, uint16_t chip, std::optional<uint16_t> file,
                     const char* where, const char* why) {
  std::string text =
      std::string(what) + " at " + where + hex(address, address_digits()) + ": chip " + hex(chip, value_digits());
  if (file) text += ", file " + hex(*file, value_digits());
  front_.fail(FailureDetail{text + why, what, address, chip, file});
}

void Runner::load_image() {
  if (is_pic(device())) {
    // The whole image goes over, the configuration word included, and ps.pic_config is then set
    // from it so that the two agree.
    std::copy(job_.words.words.begin(), job_.words.words.end(), pic_image);
    ps.pic_config = pic_image[kPicConfigIndex];
    ps.buffer_state_text = r_.file();
    return;
  }
  buffer_clear();
  // The whole device size is copied, beyond the file's own bytes too, so the job's array must be
  // at least that long. work_addr then marks where the file's bytes end, which the progress bar
  // takes as its total.
  for (uint32_t i = 0; i < ps.device_size; ++i) buffer_put_byte(i, job_.bytes.bytes[i]);
  ps.work_addr = job_.bytes.extent;
  ps.buffer_state_text = r_.file();
}

bool Runner::read_chip() {
  // The routine puts the chip's contents where load_image() puts the file, so a file loaded
  // earlier is gone after this call.
  routine(ChipAction::Read)();
  return !failed();
}

// The cells a read left: the image memory's bytes, or the PIC image's words.
std::vector<uint16_t> Runner::cells_read() const {
  if (is_pic(device())) return std::vector<uint16_t>(pic_image, pic_image + kPicImageWords);
  std::vector<uint16_t> cells(ps.device_size);
  for (uint32_t i = 0; i < ps.device_size; ++i) cells[i] = buffer_get_byte(i);
  return cells;
}

void Runner::put_cells(const std::vector<uint16_t>& cells) {
  if (is_pic(device())) {
    std::copy(cells.begin(), cells.end(), pic_image);
    return;
  }
  for (uint32_t i = 0; i < cells.size(); ++i) buffer_put_byte(i, static_cast<uint8_t>(cells[i]));
}

// The chip read --passes times, every cell compared between the passes; the image
// takes the value most passes read.
bool Runner::read_passes() {
  std::vector<std::vector<uint16_t>> passes;
  for (uint32_t p = 1; p <= r_.passes; ++p) {
    if (r_.passes > 1) out_.note("pass " + std::to_string(p) + " of " + std::to_string(r_.passes));
    if (!read_chip()) return false;
    passes.push_back(cells_read());
  }
  std::vector<uint16_t> majority;
  result_.unstable = compare_passes(passes, is_pic(device()) ? 0 : ps.address_offset, majority);
  if (!result_.unstable.empty()) put_cells(majority);
  return true;
}

// The cells whose passes disagreed, the first ones each on a line and then how many.
void Runner::report_unstable() {
  constexpr size_t kShown = 20;
  const bool words = is_pic(device());
  const std::vector<PassDifference>& cells = result_.unstable;
  for (size_t i = 0; i < cells.size() && i < kShown; ++i)
    out_.error(difference_line(cells[i], address_digits(), words, value_digits()));
  if (cells.size() > kShown) out_.error("... and " + std::to_string(cells.size() - kShown) + " more");
  const char* unit = words ? (cells.size() == 1 ? "word" : "words") : (cells.size() == 1 ? "address" : "addresses");
  out_.error("unstable read: " + std::to_string(cells.size()) + " " + unit);
}

// The sums of the image a write or a verify compares: the file's bytes from the
// offset on, or a PIC file in the binary layout a read writes.
ImageSums Runner::file_sums() const {
  if (is_pic(device())) return pic_image_sums(job_.words.words, device_pic_layout(device()));
  return image_sums(std::span(job_.bytes.bytes.data(), job_.bytes.extent));
}

// The chip read by the family's routine and compared with the file, for the parts
// that have no compare routine of their own.
bool Runner::compare_by_reading() {
  if (!read_chip()) return false;
  // The read has overwritten the image memory, so the file's side comes from the job. Bytes past
  // the file's extent are not compared. Index 0x10 with an offset of 0x4000 is reported as address
  // 0x4010.
  for (uint32_t i = 0; i < job_.bytes.extent; ++i) {
    const uint8_t chip = buffer_get_byte(i), file = job_.bytes.bytes[i];
    if (chip != file) {
      fail_at("verify failed", i + ps.address_offset, chip, file);
      return false;
    }
  }
  return true;
}

// The chip read by the family's routine and checked for the erased state, for the
// parts that have no blank check of their own, and after the erases that do not check
// their result ("erase failed at ...: chip ..., expected ...", as the erases that check
// say it).
bool Runner::blank_by_reading(bool after_erase) {
  if (!read_chip()) return false;
  const char* what = after_erase ? "erase failed" : "not blank";
  if (!is_pic(device())) {
    for (uint32_t i = 0; i < ps.device_size; ++i)
      if (const uint8_t b = buffer_get_byte(i); b != 0xFF) {
        fail_at(what, i + ps.address_offset, b, std::nullopt, "", after_erase ? ", expected 0xFF" : "");
        return false;
      }
    return true;
  }
  const bool twelve = group() == DeviceGroup::Pic12C50x;
  const uint16_t erased = pic_erased_word(twelve);
  const std::string expected = after_erase ? ", expected " + hex(erased, value_digits()) : "";
  // The 12C50x's top word holds the factory calibration: not part of the blank check.
  const uint32_t words = std::min<uint32_t>(ps.device_size, kPicProgramWordsMax);
  for (uint32_t i = 0; i < words; ++i)
    if (pic_image[i] != erased) {
      fail_at(what, i, pic_image[i], std::nullopt, "word ", expected.c_str());
      return false;
    }
  if (device_pic_layout(device()).data_eeprom)
    for (uint32_t k = 0; k < kPicDataBytes; ++k)
      if (pic_image[kPicDataIndex + k] != kPicErasedData) {
        fail_at(what, k, pic_image[kPicDataIndex + k], std::nullopt, "data EEPROM byte ",
                after_erase ? ", expected 0x00FF" : "");
        return false;
      }
  if (pic_image[kPicConfigIndex] != erased) {
    front_.fail(std::string(what) + ": the configuration word is " +
                hex(pic_image[kPicConfigIndex], value_digits()));
    return false;
  }
  return true;
}

// After the program words and data EEPROM compared: the configuration word, read by
// the family's routine, on the bits the part implements (the others read back as the
// part has them). A file without one leaves it out.
bool Runner::config_compared() {
  if (!job_.words.config_defined) {
    out_.note(r_.file() + " has no configuration word: the chip's is not compared");
    return true;
  }
  if (!read_chip()) return false;
  const PicConfigBits& bits = pic_config_bits(pic_selected_part());
  const uint16_t chip = pic_image[kPicConfigIndex], file = job_.words.words[kPicConfigIndex];
  if (((chip ^ file) & bits.implemented) == 0) return true;
  front_.fail("verify failed at the configuration word: chip " + hex(chip, value_digits()) + ", file " +
              hex(file, value_digits()));
  return false;
}

// A UV-erased part takes the file without an erase when every bit the file needs as 1
// still is 1 in the chip.
bool Runner::programmable() {
  if (!read_chip()) return false;
  const char* what = "not programmable without erasing";
  const char* why = " (the file needs a 1 where the chip has a 0)";
  if (!is_pic(device())) {
    for (uint32_t i = 0; i < job_.bytes.extent; ++i) {
      const uint8_t chip = buffer_get_byte(i), file = job_.bytes.bytes[i];
      // The result is nonzero when the file has a 1 where the chip has a 0. Chip 0xF0 takes file
      // 0x30, as 0x30 & 0x0F is 0, but not file 0x31, which leaves 0x01.
      if (file & ~chip) {
        fail_at(what, i + ps.address_offset, chip, file, "", why);
        return false;
      }
    }
    return true;
  }
  // The erased word doubles as a mask, so bits beyond the part's word width cannot cause a
  // refusal.
  const uint16_t mask = pic_erased_word(group() == DeviceGroup::Pic12C50x);
  const uint32_t words = std::min<uint32_t>(ps.device_size, kPicProgramWordsMax);
  for (uint32_t i = 0; i < words; ++i) {
    const uint16_t chip = pic_image[i] & mask, file = job_.words.words[i] & mask;
    if (file & ~chip) {
      fail_at(what, i, chip, file, "word ", why);
      return false;
    }
  }
  const uint16_t chip = pic_image[kPicConfigIndex] & mask;
  const uint16_t file = job_.words.words[kPicConfigIndex] & mask;
  if (file & ~chip) {
    front_.fail(std::string(what) + " in the configuration word: chip " + hex(chip, 4) + ", file " +
                hex(file, 4) + why);
    return false;
  }
  return true;
}

std::optional<ChipId> Runner::read_id() {
  switch (group()) {
    case DeviceGroup::Flash28F:
      return flash28_read_id();
    case DeviceGroup::Flash29F:
      return flash29_read_id();
    case DeviceGroup::FlashAT29C: {
      // This routine hands its codes to the front as a Result message instead of returning them.
      // Both codes must be there, and no failure, for the ID to count.
      at29_read_id();
      const std::optional<Message> m = front_.id_result();
      if (failed() || !m || !m->maker || !m->device) return std::nullopt;
      return ChipId{*m->maker, *m->device};
    }
    default:
      return std::nullopt;
  }
}

// Before an erase or a write: the chip's codes are one of the device's, or --force.
bool Runner::id_checked() {
  const std::optional<ChipId> id = read_id();
  if (!id) return false;
  const IdCheck c = id_check(device().name, id->manufacturer, id->device);
  note_id(*id, c);
  if (const auto codes = id_codes_for(device().name); !codes.empty())
    out_.detail("ID codes of the " + device().name + ": " + id_codes_text(codes));
  switch (c.verdict) {
    case IdVerdict::Match:
      out_.note("ID check: " + c.message);
      return true;
    case IdVerdict::Unknown:
      out_.note("warning: " + c.message);
      return true;
    case IdVerdict::Mismatch:
      if (r_.force) {
        out_.note("warning: " + c.message + "; going on (--force)");
        return true;
      }
      front_.fail("ID check: " + c.message + "; use --force to " +
                  command_info(r_.command).name + " anyway");
      return false;
  }
  return false;
}

void Runner::erase_chip() {
  switch (group()) {
    case DeviceGroup::Flash28F:
      flash28_erase();
      break;
    case DeviceGroup::Flash29F:
      // The erase poll would wait for ever on a chip that never finishes.
      front_.set_time_limit(kFlash29EraseMaxNs, kFlash29EraseReason);
      flash29_erase();
      // Lifted again so that the programming that may follow, which can ask esc_pressed() too,
      // does not run into the erase's limit.
      front_.set_time_limit(0, "");
      break;
    case DeviceGroup::FlashAT29C:
      at29_erase();
      break;
    case DeviceGroup::Pic16C84:
    case DeviceGroup::Pic16F84:
      pic_erase();
      break;
    default:
      break;
  }
}

bool Runner::pic_protected() const {
  const PicConfigBits& bits = pic_config_bits(pic_selected_part());
  // One protect bit at 0 is enough: with a mask of 0x30, a word that has 0x10 there counts as
  // protected.
  return (pic_image[kPicConfigIndex] & bits.protect_mask) != bits.protect_mask;
}

int Runner::check() {
  if (hardware_test(0) != 0) return kExitBoard;
  std::fprintf(results_, "board: answers on %s\n", ps.port_name.c_str());
  if (r_.timing) {
    std::fflush(results_);
    return timing_check(!job_.real_board, results_);
  }
  return 0;
}

int Runner::read() {
  if (!read_passes()) return kExitFailure;
  // The output was opened and checked before the board started.
  const FileFormat format = r_.format == FileFormat::Auto ? file_format_for_name(r_.file()) : r_.format;
  std::string text;
  ImageSums sums;
  if (is_pic(device())) {
    const std::span<const uint16_t> words(pic_image, kPicImageWords);
    text = pic_image_text(format, words, device_pic_layout(device()));
    sums = pic_image_sums(words, device_pic_layout(device()));
  } else {
    std::vector<uint8_t> bytes(ps.device_size);
    for (uint32_t i = 0; i < ps.device_size; ++i) bytes[i] = buffer_get_byte(i);
    text = byte_image_text(format, bytes);
    sums = image_sums(bytes);
  }
  if (const platform::WriteResult w = job_.output.finish(text); !w.ok()) return usage_error(w.message);
  result_.sums = sums;
  if (!result_.unstable.empty()) {
    report_unstable();
    return kExitFailure;
  }
  return 0;
}

// With --passes each pass reads the chip once and compares what it read: a byte must
// match in every pass (a family's compare routine reads a byte again until it matches,
// which would hide a byte that reads differently from one pass to the next). A PIC's
// compare reads each word once.
int Runner::verify() {
  load_image();
  ChipRoutine compare = routine(ChipAction::CoMpare);
  // The PIC routines compare word by word with the file in the image.
  if (r_.passes > 1 && !is_pic(device())) compare = nullptr;
  for (uint32_t p = 1; p <= r_.passes && !failed(); ++p) {
    if (r_.passes > 1) out_.note("pass " + std::to_string(p) + " of " + std::to_string(r_.passes));
    if (compare)
      compare();
    else
      compare_by_reading();
  }
  if (!failed() && is_pic(device())) config_compared();
  return status();
}

int Runner::blank() {
  if (ChipRoutine check = routine(ChipAction::Checkempty))
    check();
  else
    blank_by_reading();
  return status();
}

// The AT29C's and the 16C84's and 16F84's erase routines do not look at the chip
// afterwards: the chip is read and checked blank, so that status 0 means erased.
int Runner::erase() {
  const DeviceGroup g = group();
  if (has_id(g) && !id_checked()) return kExitFailure;
  erase_chip();
  if (!failed() && (g == DeviceGroup::FlashAT29C || g == DeviceGroup::Pic16C84 || g == DeviceGroup::Pic16F84))
    blank_by_reading(true);
  return status();
}

int Runner::id() {
  const std::optional<ChipId> codes = read_id();
  if (!codes) return kExitFailure;
  const IdCheck c = id_check(device().name, codes->manufacturer, codes->device);
  note_id(*codes, c);
  std::fprintf(results_, "manufacturer: %s\ndevice: %s\n", hex(codes->manufacturer, 2).c_str(),
               hex(codes->device, 2).c_str());
  switch (c.verdict) {
    case IdVerdict::Match:
      std::fprintf(results_, "match: %s\n", c.message.substr(c.message.find(": ") + 2).c_str());
      return 0;
    case IdVerdict::Unknown:
      std::fprintf(results_, "match: unknown\n");
      out_.note("warning: " + c.message);
      return 0;
    case IdVerdict::Mismatch:
      std::fprintf(results_, "match: none\n");
      front_.fail("ID check: " + c.message);
      return kExitFailure;
  }
  return kExitFailure;
}

// The disable sequence and the check that a plain write takes again.
bool Runner::unprotect_chip() {
  const UnprotectResult u = eeprom28_unprotect();
  if (!u.cut.empty()) {
    front_.fail("unprotect failed: " + u.cut);
    return false;
  }
  const PlainWrite& w = u.check;
  if (!w.took()) {
    front_.fail("unprotect failed: " +
                std::string(w.write_cycle ? "the chip still refuses plain writes (it ran a write cycle and kept "
                                          : "the chip did not take a plain write (nor ran a write cycle; it kept ") +
                hex(w.after, 2) + " at 0x0000, not " + hex(w.wanted, 2) + ")");
    return false;
  }
  if (!u.restored) {
    front_.fail("unprotect: the byte at 0x0000 did not take its own value " + hex(w.before, 2) +
                " back (chip " + hex(w.wanted, 2) + ")");
    return false;
  }
  out_.note("software data protection off: plain writes take again");
  return true;
}

// Before programming a part with protection on record: a protected chip runs a write
// cycle for a plain write and keeps its byte, and the routine would end only after all
// its retries with no hint why.
bool Runner::plain_writes_take() {
  const uint32_t address = device_address_we(0);
  const PlainWrite w = eeprom28_write_probe(address, job_.bytes.bytes[0]);
  if (w.took() || !w.write_cycle) return true;
  front_.fail("write refused: the chip ran a write cycle and kept " + hex(w.after, 2) + " at " +
              hex(address, 4) + ": its software data protection is on; tarn unprotect " + device().name +
              " turns it off (or write --unprotect)");
  return false;
}

bool Runner::protect_chip() {
  if (const std::string cut = eeprom28_protect(); !cut.empty()) {
    front_.fail("protect failed: " + cut);
    return false;
  }
  out_.note("software data protection on: plain writes are refused until tarn unprotect");
  return true;
}

int Runner::protect() { return protect_chip() ? status() : kExitFailure; }

int Runner::unprotect() { return unprotect_chip() ? 0 : kExitFailure; }

// What the family needs to end with the file in the chip: the ID check, the erase or
// the check that no erase is needed, the programming routine with its own verify, and
// the compare with the file.
int Runner::write() {
  const DeviceGroup g = group();
  if (has_id(g) && !id_checked()) return kExitFailure;
  if (is_eprom(g) && !r_.no_blank_check && !programmable()) return kExitFailure;
  if (r_.unprotect && !unprotect_chip()) return kExitFailure;
  if (device_actions(device()).protect && !r_.unprotect && !plain_writes_take()) return kExitFailure;
  load_image();
  // The AT29C erases each sector it writes, and the 16C84 and 16F84 programming
  // routine starts with the chip erase: only the 28F and the 29F need one here.
  if (!r_.no_erase && (kErasedByWrite & group_bit(g)) != 0) {
    erase_chip();
    if (failed()) return kExitFailure;
  }
  routine(ChipAction::Program)();
  if (failed()) return kExitFailure;
  if (is_pic(device()) && pic_protected()) {
    if (!r_.no_verify)
      out_.note("the configuration word protects the code: the chip was verified before it was set");
    return 0;
  }
  if (!r_.no_verify && verify() != 0) return kExitFailure;
  if (r_.protect && !protect_chip()) return kExitFailure;
  return status();
}

int Runner::run() {
  select_port(r_.lpt == 2 ? 632 : 888, r_.lpt == 2 ? "lpt2" : "lpt1");
  power_up();
  power_off();
  if (r_.command == Command::Check) {
    if (std::string error = platform::sim_faults_apply(r_.faults); !error.empty()) return usage_error(error);
    return check();
  }
  select_device();
  // The selection does not take a size the image memory refuses.
  if (device().row != nullptr && ps.device_name != device().row->name) {
    front_.fail("the image memory cannot hold the " + device().name);
    return kExitFailure;
  }
  if (std::string error = platform::sim_faults_apply(r_.faults); !error.empty()) return usage_error(error);
  if (!board_ready()) return cancelled_ ? kExitFailure : kExitBoard;
  if (r_.command == Command::Write || r_.command == Command::Verify) result_.sums = file_sums();
  switch (r_.command) {
    case Command::Read: return read();
    case Command::Write: return write();
    case Command::Verify: return verify();
    case Command::Blank: return blank();
    case Command::Erase: return erase();
    case Command::Id: return id();
    case Command::Protect: return protect();
    case Command::Unprotect: return unprotect();
    case Command::Devices:
    case Command::Info:
    case Command::Check: break;
  }
  return 0;
}

}  // namespace

namespace {

void prepare(const CommandLine& cl, BatchPrepared& p) {
  const BatchRequest& r = cl.batch;
  switch (r.command) {
    case Command::Devices:
      p.status = list_devices(r);
      return;
    case Command::Info: {
      const DeviceMatch m = find_device(r.device());
      if (m.device == nullptr) {
        p.status = usage_error(m.error);
        return;
      }
      const std::string info = device_info(*m.device);
      std::fputs((r.json ? info_json(*m.device, info) : info).c_str(), stdout);
      return;
    }
    default:
      break;
  }
  auto job = std::make_unique<BatchJob>();
  job->request = r;
  job->real_board = cl.options.port != "sim";
  if (r.command == Command::Check) {
    if (std::string error = check_family_uses(r, nullptr); !error.empty()) {
      p.status = usage_error(error);
      return;
    }
  } else {
    const DeviceMatch m = find_device(r.device());
    if (m.device == nullptr) {
      p.status = usage_error(m.error);
      return;
    }
    job->device = m.device;
    if ((p.status = check_settings(*job)) != 0) return;
    if ((r.command == Command::Write || r.command == Command::Verify) && (p.status = load_file(*job)) != 0)
      return;
    // A read that could not save what it read fails before the chip is inserted.
    if (r.command == Command::Read) {
      if (const platform::WriteResult w = job->output.begin(r.file()); !w.ok()) {
        p.status = usage_error(w.message);
        return;
      }
    }
  }
  job->result.command = r.command;
  job->result.device = job->device ? job->device->name : "";
  job->result.words = job->device && is_pic(*job->device);
  job->result.passes = r.passes;
  p.job = std::move(job);
}

}  // namespace

BatchPrepared batch_prepare(const CommandLine& cl) {
  BatchPrepared p;
  const BatchRequest& r = cl.batch;
  // Standard output holds the image of a read to "-".
  if (r.json && r.command == Command::Read && r.file() == "-") {
    p.status = usage_error("--json prints on standard output, where 'read DEVICE -' puts the image");
    return p;
  }
  prepare(cl, p);
  if (!p.job && p.status != 0 && r.json) {
    BatchResult result;
    result.command = r.command;
    if (r.command != Command::Devices && r.command != Command::Check) result.device = r.device();
    result.failure = FailureDetail{last_usage_error, "", {}, {}, {}};
    result.passes = r.passes;
    result.status = p.status;
    std::fputs(result_json(result).c_str(), stdout);
  }
  return p;
}

namespace {

// The faults of --sim-fault hold for the run: out again on every way out (a signal
// included), before the socket file is saved.
struct FaultsForTheRun {
  bool any;
  explicit FaultsForTheRun(bool faults) : any(faults) {}
  ~FaultsForTheRun() {
    if (any) platform::sim_faults_clear();
  }
};

}  // namespace

int batch_run(BatchJob& job) {
  const auto wall_from = std::chrono::steady_clock::now();
  const uint64_t board_from = platform::clock().now_ns();
  FaultsForTheRun faults(!job.request.faults.empty());
  ProgressPrinter out(stderr, progress_style_for(STDERR_FILENO, job.request.quiet));
  if (job.request.verbose) out.set_verbose([] { return platform::clock().now_ns(); });
  BatchFront front(out);
  FrontInUse in_use(front);
  int status = kExitFailure;
  reset_cut_loads();
  try {
    status = Runner(job, out, front).run();
  } catch (const BatchStop&) {
    status = kExitFailure;
  }
  power_off();
  BatchResult& result = job.result;
  result.cut_loads_reloaded = cut_loads_reloaded();
  if (result.cut_loads_reloaded != 0) out.note(cut_loads_note());
  result.board_ns = platform::clock().now_ns() - board_from;
  result.wall_ns = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wall_from).count());
  if (front.failed()) result.failure = front.failure_detail();
  // The result line: kept by --quiet, since it is the result.
  if (result.sums) std::fprintf(result_stream(job.request), "%s\n", sums_line(*result.sums).c_str());
  return status;
}

int batch_end(BatchJob& job, int status) {
  BatchResult& result = job.result;
  result.status = status;
  if (status != 0 && !result.failure && result.unstable.empty() && !last_usage_error.empty())
    result.failure = FailureDetail{last_usage_error, "", {}, {}, {}};
  if (job.request.json) std::fputs(result_json(result).c_str(), stdout);
  std::fflush(stdout);
  return status;
}
