#include "app/batch/batch_main.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/batch/batch_front.h"
#include "app/batch/device_lookup.h"
#include "app/batch/id_codes.h"
#include "app/batch/listing.h"
#include "app/batch/sim_fault.h"
#include "app/catalogue.h"
#include "app/cli.h"
#include "app/main_loop.h"
#include "buffer/buffer.h"
#include "buffer/image_file.h"
#include "buffer/pic_config.h"
#include "buffer/pic_image.h"
#include "chips/parallel/parallel.h"
#include "chips/serial/pic.h"
#include "hw/hardware_test.h"
#include "hw/port.h"
#include "platform/file_writer.h"
#include "platform/signals.h"
#include "shell/state.h"

struct BatchJob {
  BatchRequest request;
  bool real_board = false;
  const BatchDevice* device = nullptr;  // nullptr for check
  ByteImage bytes;                      // write, verify: the file, byte-wide parts
  PicWords words;                       // write, verify: the file, PICs
  platform::FileWrite output;           // read: opened before the chip is read
};

BatchPrepared::BatchPrepared() = default;
BatchPrepared::BatchPrepared(BatchPrepared&&) noexcept = default;
BatchPrepared& BatchPrepared::operator=(BatchPrepared&&) noexcept = default;
BatchPrepared::~BatchPrepared() = default;

namespace {

// The longest chip erase of a 29F that the makers' datasheets give.
constexpr uint64_t kFlash29EraseMaxNs = 11'000'000'000ull;
constexpr const char* kFlash29EraseReason =
    "the chip did not finish erasing within 11 s, the longest the datasheets give";

int usage_error(const std::string& message) {
  std::fprintf(stderr, "tarn: %s\n", message.c_str());
  return kExitUsage;
}

bool is_pic(const BatchDevice& d) { return device_is_pic(d.group); }

bool has_id(DeviceGroup g) {
  return g == DeviceGroup::Flash28F || g == DeviceGroup::Flash29F || g == DeviceGroup::FlashAT29C;
}

// The byte-wide parts on the parallel socket: the ones the address offset is for.
bool is_parallel(DeviceGroup g) {
  switch (g) {
    case DeviceGroup::Eprom27C:
    case DeviceGroup::Eprom27:
    case DeviceGroup::Flash28F:
    case DeviceGroup::Flash29F:
    case DeviceGroup::Eeprom28C:
    case DeviceGroup::FlashAT29C:
      return true;
    default:
      return false;
  }
}

// UV-erased parts: programming only turns 1s into 0s.
bool is_eprom(DeviceGroup g) {
  return g == DeviceGroup::Eprom27C || g == DeviceGroup::Eprom27 || g == DeviceGroup::Pic16C62x ||
         g == DeviceGroup::Pic12C50x;
}

bool command_fits(Command c, const DeviceActions& a) {
  switch (c) {
    case Command::Read: return a.read;
    case Command::Write: return a.write;
    case Command::Verify: return a.verify;
    case Command::Blank: return a.blank;
    case Command::Erase: return a.erase;
    case Command::Id: return a.id;
    case Command::Devices:
    case Command::Info:
    case Command::Check: return true;
  }
  return false;
}

std::string hex(uint32_t value, int digits = 0) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

int list_devices(const BatchRequest& r) {
  const std::string pattern = r.words.empty() ? "" : r.words[0];
  const std::string listing = devices_listing(pattern);
  if (listing.empty()) return usage_error("no device fits '" + pattern + "' (tarn devices lists them all)");
  std::fputs(listing.c_str(), stdout);
  return 0;
}

// ---- The settings and the file, before the board ------------------------------------

int check_settings(const BatchJob& job) {
  const BatchRequest& r = job.request;
  const BatchDevice& d = *job.device;
  const DeviceActions actions = device_actions(d);
  if (!command_fits(r.command, actions))
    return usage_error("the " + d.name + " has no " + command_info(r.command).name +
                       " (its commands: " + actions_text(actions, ' ') + ")");
  if (r.offset && !is_parallel(d.group))
    return usage_error("--offset is for the byte-wide parallel parts, not the " + d.name);
  if (r.offset && *r.offset >= device_capacity(d))
    return usage_error("--offset=" + hex(*r.offset) + " lies beyond the " + d.name + " (" +
                       hex(device_capacity(d)) + " bytes)");
  if (r.pin7_high && d.group != DeviceGroup::I2cSmall && d.group != DeviceGroup::I2cLarge)
    return usage_error("--pin7 is for the 24Cxx, not the " + d.name);
  if (r.pic_config) {
    if (!is_pic(d) || r.command != Command::Write)
      return usage_error("--pic-config goes with the write of a PIC");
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
    if (result.ok() && r.pic_config) job.words.words[kPicConfigIndex] = *r.pic_config;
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

struct FrontInUse {
  explicit FrontInUse(Front& f) : before(set_front(f)) {}
  ~FrontInUse() { set_front(before); }
  Front& before;
};

class Runner {
 public:
  Runner(BatchJob& job, ProgressPrinter& out, BatchFront& front)
      : job_(job), r_(job.request), out_(out), front_(front) {}

  int run();

 private:
  const BatchDevice& device() const { return *job_.device; }
  DeviceGroup group() const { return device().group; }
  ChipRoutine routine(ChipAction action) const { return device_routine(device(), action); }
  bool failed() const { return front_.failed(); }
  int status() const { return failed() ? kExitFailure : 0; }

  void select_device();
  bool board_ready();
  void wait_for_enter();
  int check();
  int read();
  int write();
  int verify();
  int blank();
  int erase();
  int id();

  void load_image();
  bool read_chip();
  bool compare_by_reading();
  bool blank_by_reading();
  bool programmable();
  bool id_checked();
  std::optional<ChipId> read_id();
  void erase_chip();
  bool pic_protected() const;

  // The first difference the check finds: "what at ADDRESS: chip C, file F".
  void fail_at(const char* what, uint32_t address, uint16_t chip, std::optional<uint16_t> file,
               const char* where = "", const char* why = "");

  BatchJob& job_;
  const BatchRequest& r_;
  ProgressPrinter& out_;
  BatchFront& front_;
};

void Runner::select_device() {
  const BatchDevice& d = device();
  if (d.row != nullptr)
    device_choose(*d.row);
  else if (d.group == DeviceGroup::Pic16C84)
    select_16c84();
  else
    select_16f84();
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

// Standard input is a terminal: waits for a line (Enter). A signal ends the wait and the
// program at the next port access.
void Runner::wait_for_enter() {
  out_.note("set the switches, put the chip in the socket and press Enter (Ctrl-C stops)");
  platform::KeyWait wait;
  char c = 0;
  // Up to the end of the line, the end of the input, or a signal (EINTR).
  while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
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
    if (!r_.yes && isatty(STDIN_FILENO)) wait_for_enter();
  }
  return hardware_test(1) == 0;
}

void Runner::fail_at(const char* what, uint32_t address, uint16_t chip, std::optional<uint16_t> file,
                     const char* where, const char* why) {
  const bool words = is_pic(device());
  const int digits = words ? 4 : std::max(4, static_cast<int>(hex(device_capacity(device()) - 1).size()) - 2);
  const int value_digits = words ? (group() == DeviceGroup::Pic12C50x ? 3 : 4) : 2;
  std::string text = std::string(what) + " at " + where + hex(address, digits) + ": chip " + hex(chip, value_digits);
  if (file) text += ", file " + hex(*file, value_digits);
  front_.fail(text + why);
}

void Runner::load_image() {
  if (is_pic(device())) {
    std::copy(job_.words.words.begin(), job_.words.words.end(), pic_image);
    ps.pic_config = pic_image[kPicConfigIndex];
    ps.buffer_state_text = r_.file();
    return;
  }
  buffer_clear();
  for (uint32_t i = 0; i < ps.device_size; ++i) buffer_put_byte(i, job_.bytes.bytes[i]);
  ps.work_addr = job_.bytes.extent;
  ps.buffer_state_text = r_.file();
}

bool Runner::read_chip() {
  routine(ChipAction::Read)();
  return !failed();
}

// The chip read by the family's routine and compared with the file, for the parts
// that have no compare routine of their own.
bool Runner::compare_by_reading() {
  if (!read_chip()) return false;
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
// parts that have no blank check of their own.
bool Runner::blank_by_reading() {
  if (!read_chip()) return false;
  if (!is_pic(device())) {
    for (uint32_t i = 0; i < ps.device_size; ++i)
      if (const uint8_t b = buffer_get_byte(i); b != 0xFF) {
        fail_at("not blank", i + ps.address_offset, b, std::nullopt);
        return false;
      }
    return true;
  }
  const bool twelve = group() == DeviceGroup::Pic12C50x;
  const uint16_t erased = pic_erased_word(twelve);
  // The 12C50x's top word holds the factory calibration: not part of the blank check.
  const uint32_t words = std::min<uint32_t>(ps.device_size, kPicProgramWordsMax);
  for (uint32_t i = 0; i < words; ++i)
    if (pic_image[i] != erased) {
      fail_at("not blank", i, pic_image[i], std::nullopt, "word ");
      return false;
    }
  if (device_pic_layout(device()).data_eeprom)
    for (uint32_t k = 0; k < kPicDataBytes; ++k)
      if (pic_image[kPicDataIndex + k] != kPicErasedData) {
        fail_at("not blank", k, pic_image[kPicDataIndex + k], std::nullopt, "data EEPROM byte ");
        return false;
      }
  if (pic_image[kPicConfigIndex] != erased) {
    front_.fail("not blank: the configuration word is " + hex(pic_image[kPicConfigIndex], twelve ? 3 : 4));
    return false;
  }
  return true;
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
      if (file & ~chip) {
        fail_at(what, i + ps.address_offset, chip, file, "", why);
        return false;
      }
    }
    return true;
  }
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
      front_.fail("ID check: " + c.message + "; --force goes on all the same");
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
  return (pic_image[kPicConfigIndex] & bits.protect_mask) != bits.protect_mask;
}

int Runner::check() {
  if (hardware_test(0) != 0) return kExitBoard;
  std::printf("board: answers on %s\n", ps.port_name.c_str());
  return 0;
}

int Runner::read() {
  if (!read_chip()) return kExitFailure;
  // The output was opened and checked before the board started.
  const FileFormat format = r_.format == FileFormat::Auto ? file_format_for_name(r_.file()) : r_.format;
  std::string text;
  if (is_pic(device())) {
    text = pic_image_text(format, std::span<const uint16_t>(pic_image, kPicImageWords),
                          device_pic_layout(device()));
  } else {
    std::vector<uint8_t> bytes(ps.device_size);
    for (uint32_t i = 0; i < ps.device_size; ++i) bytes[i] = buffer_get_byte(i);
    text = byte_image_text(format, bytes);
  }
  if (const platform::WriteResult w = job_.output.finish(text); !w.ok()) return usage_error(w.message);
  return 0;
}

int Runner::verify() {
  load_image();
  if (ChipRoutine compare = routine(ChipAction::CoMpare))
    compare();
  else
    compare_by_reading();
  return status();
}

int Runner::blank() {
  if (ChipRoutine check = routine(ChipAction::Checkempty))
    check();
  else
    blank_by_reading();
  return status();
}

int Runner::erase() {
  if (has_id(group()) && !id_checked()) return kExitFailure;
  erase_chip();
  return status();
}

int Runner::id() {
  const std::optional<ChipId> codes = read_id();
  if (!codes) return kExitFailure;
  const IdCheck c = id_check(device().name, codes->manufacturer, codes->device);
  std::printf("manufacturer: %s\ndevice: %s\n", hex(codes->manufacturer, 2).c_str(),
              hex(codes->device, 2).c_str());
  switch (c.verdict) {
    case IdVerdict::Match:
      std::printf("match: %s\n", c.message.substr(c.message.find(": ") + 2).c_str());
      return 0;
    case IdVerdict::Unknown:
      std::printf("match: unknown\n");
      out_.note("warning: " + c.message);
      return 0;
    case IdVerdict::Mismatch:
      std::printf("match: none\n");
      front_.fail("ID check: " + c.message);
      return kExitFailure;
  }
  return kExitFailure;
}

// What the family needs to end with the file in the chip: the ID check, the erase or
// the check that no erase is needed, the programming routine with its own verify, and
// the compare with the file.
int Runner::write() {
  const DeviceGroup g = group();
  if (has_id(g) && !id_checked()) return kExitFailure;
  if (is_eprom(g) && !r_.no_blank_check && !programmable()) return kExitFailure;
  load_image();
  // The AT29C erases each sector it writes, and the 16C84 and 16F84 programming
  // routine starts with the chip erase: only the 28F and the 29F need one here.
  if (!r_.no_erase && (g == DeviceGroup::Flash28F || g == DeviceGroup::Flash29F)) {
    erase_chip();
    if (failed()) return kExitFailure;
  }
  routine(ChipAction::Program)();
  if (failed()) return kExitFailure;
  if (r_.no_verify) return 0;
  if (is_pic(device()) && pic_protected()) {
    out_.note("the configuration word protects the code: the chip was verified before it was set");
    return 0;
  }
  return verify();
}

int Runner::run() {
  select_port(r_.lpt == 2 ? 632 : 888, r_.lpt == 2 ? "lpt2" : "lpt1");
  power_up();
  power_off();
  if (r_.command == Command::Check) {
    if (std::string error = apply_sim_faults(r_.faults); !error.empty()) return usage_error(error);
    return check();
  }
  select_device();
  // The selection does not take a size the image memory refuses.
  if (device().row != nullptr && ps.device_name != device().row->name) {
    front_.fail("the image memory cannot hold the " + device().name);
    return kExitFailure;
  }
  if (std::string error = apply_sim_faults(r_.faults); !error.empty()) return usage_error(error);
  if (!board_ready()) return kExitBoard;
  switch (r_.command) {
    case Command::Read: return read();
    case Command::Write: return write();
    case Command::Verify: return verify();
    case Command::Blank: return blank();
    case Command::Erase: return erase();
    case Command::Id: return id();
    case Command::Devices:
    case Command::Info:
    case Command::Check: break;
  }
  return 0;
}

}  // namespace

BatchPrepared batch_prepare(const CommandLine& cl) {
  BatchPrepared p;
  const BatchRequest& r = cl.batch;
  switch (r.command) {
    case Command::Devices:
      p.status = list_devices(r);
      return p;
    case Command::Info: {
      const DeviceMatch m = find_device(r.device());
      if (m.device == nullptr) {
        p.status = usage_error(m.error);
        return p;
      }
      std::fputs(device_info(*m.device).c_str(), stdout);
      return p;
    }
    default:
      break;
  }
  auto job = std::make_unique<BatchJob>();
  job->request = r;
  job->real_board = cl.options.port != "sim";
  if (r.command != Command::Check) {
    const DeviceMatch m = find_device(r.device());
    if (m.device == nullptr) {
      p.status = usage_error(m.error);
      return p;
    }
    job->device = m.device;
    if ((p.status = check_settings(*job)) != 0) return p;
    if ((r.command == Command::Write || r.command == Command::Verify) && (p.status = load_file(*job)) != 0)
      return p;
    // A read that could not save what it read fails before the chip is inserted.
    if (r.command == Command::Read) {
      if (const platform::WriteResult w = job->output.begin(r.file()); !w.ok()) {
        p.status = usage_error(w.message);
        return p;
      }
    }
  }
  p.job = std::move(job);
  return p;
}

namespace {

// The faults of --sim-fault hold for the run: out again on every way out (a signal
// included), before the socket file is saved.
struct FaultsForTheRun {
  bool any;
  explicit FaultsForTheRun(bool faults) : any(faults) {}
  ~FaultsForTheRun() {
    if (any) clear_sim_faults();
  }
};

}  // namespace

int batch_run(BatchJob& job) {
  FaultsForTheRun faults(!job.request.faults.empty());
  ProgressPrinter out(stderr, progress_style_for(STDERR_FILENO, job.request.quiet));
  BatchFront front(out);
  FrontInUse in_use(front);
  int status = kExitFailure;
  try {
    status = Runner(job, out, front).run();
  } catch (const BatchStop&) {
    status = kExitFailure;
  }
  power_off();
  return status;
}
