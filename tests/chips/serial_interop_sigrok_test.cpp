// Traces of 24Cxx and 93Cxx runs decoded by sigrok-cli's protocol decoders (i2c, with
// eeprom24xx where it copes; microwire with eeprom93xx): the addresses and data on the
// wires are the ones in the buffer.
#include <gtest/gtest.h>

#include <ostream>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "buffer/pic_config.h"
#include "chips/serial/i2c.h"
#include "chips/serial/microwire.h"
#include "chips/serial/pic.h"
#include "serial_support.h"
#include "sim/trace.h"

using namespace serial_test;

namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;  // (address, data)

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

bool have_sigrok() { return std::system("sigrok-cli --version > /dev/null 2>&1") == 0; }

struct TempDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("tarn_sigrok_" + std::to_string(::getpid()));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const char* name) const { return (path / name).string(); }
};

// One routine run with the board's lines traced into a VCD file.
void traced_run(Rig& rig, const std::string& file, void (*routine)()) {
  sim::Trace trace;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0) << file;
  trace.open(fd);
  rig.board.set_trace(&trace);
  routine();
  rig.board.set_trace(nullptr);
  trace.close();
}

std::string decode(const std::string& decoders, const std::string& annotations,
                   const std::string& file) {
  return run("sigrok-cli -I vcd:downsample=100:compress=2000 -P " + decoders + " -A " + annotations + " -i " +
             file + " 2>&1");
}

std::vector<uint8_t> random_bytes(uint32_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = gen() & 0xFF;
  return v;
}

// --- I2C ---

// Transfers as the i2c decoder shows them: byte writes, and one-byte reads at the
// address the last address-only write set.
struct I2cTransfers {
  Pairs writes, reads;
  std::vector<uint32_t> read_data;
};

I2cTransfers i2c_transfers(const std::string& text, bool two_address_bytes) {
  I2cTransfers t;
  const std::regex re("i2c-1: (Address write|Address read|Data write|Data read): ([0-9A-F]{2})");
  const size_t address_bytes = two_address_bytes ? 2 : 1;
  uint32_t device = 0, pointer = 0;
  bool reading = false;
  std::vector<uint32_t> bytes;
  auto address = [&] {
    return two_address_bytes ? bytes[0] << 8 | bytes[1] : (device & 7) << 8 | bytes[0];
  };
  auto end_write = [&] {
    if (reading) return;
    if (bytes.size() == address_bytes) pointer = address();
    if (bytes.size() == address_bytes + 1) t.writes.push_back({address(), bytes.back()});
  };
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_search(line, m, re)) continue;
    const uint32_t value = std::stoul(m[2].str(), nullptr, 16);
    const std::string kind = m[1].str();
    if (kind == "Address write" || kind == "Address read") {
      end_write();
      bytes.clear();
      device = value;
      reading = kind == "Address read";
    } else if (kind == "Data write") {
      bytes.push_back(value);
    } else if (reading && (device >> 3) == 0x0A) {  // a read addressed to the EEPROM
      t.reads.push_back({pointer, value});
      t.read_data.push_back(value);
    }
  }
  end_write();
  return t;
}

struct I2cCase {
  const char* device;
  bool large;
  bool read_addresses;  // the decoder follows the read's address phase
  friend void PrintTo(const I2cCase& c, std::ostream* os) { *os << c.device; }
};

class SigrokI2c : public ::testing::TestWithParam<I2cCase> {};

TEST_P(SigrokI2c, ProgrammingAndReadingShowTheBufferOnTheWires) {
  if (!have_sigrok()) GTEST_SKIP() << "sigrok-cli missing";
  const I2cCase& c = GetParam();
  constexpr uint32_t kBytes = 272;  // beyond the first 256-byte block
  TempDir dir;
  const std::vector<uint8_t> data = random_bytes(kBytes, 5);
  {
    Rig rig;
    insert_i2c(rig, c.device);
    for (uint32_t j = 0; j < kBytes; ++j) buffer_put_byte(j, data[j]);
    ps.work_addr = kBytes;
    traced_run(rig, dir / "program.vcd", c.large ? i2c_program_large : i2c_program_small);
    // The read runs until Esc; every other key is read and dropped, one per byte.
    for (uint32_t j = 0; j + 1 < kBytes; ++j) rig.vp.push_key('a');
    rig.vp.push_key(platform::keys::Esc);
    traced_run(rig, dir / "read.vcd", c.large ? i2c_read_large : i2c_read_small);
    ASSERT_EQ(rig.vp.key_reads, static_cast<int>(kBytes));
  }
  Pairs expected;
  std::vector<uint32_t> expected_data;
  for (uint32_t j = 0; j < kBytes; ++j) {
    expected.push_back({j, data[j]});
    expected_data.push_back(data[j]);
  }
  const std::string i2c = "i2c:scl=scl:sda=sda";
  const std::string shown = "i2c=address-write:address-read:data-write:data-read";

  const I2cTransfers program = i2c_transfers(decode(i2c, shown, dir / "program.vcd"), c.large);
  EXPECT_EQ(program.writes, expected);
  EXPECT_EQ(program.reads, expected) << "the read-back after each write";

  const I2cTransfers read = i2c_transfers(decode(i2c, shown, dir / "read.vcd"), c.large);
  EXPECT_EQ(read.read_data, expected_data);
  if (c.read_addresses) {
    EXPECT_EQ(read.reads, expected);
  }

  if (!c.large) {
    // The EEPROM decoder's view of the writes: the word address byte and the data.
    const std::string ops = decode(i2c + ",eeprom24xx", "eeprom24xx=ops", dir / "program.vcd");
    const std::regex re(R"(Byte write \(addr=([0-9a-fA-F]+), 1 byte\): ([0-9a-fA-F]{2}))");
    Pairs writes;
    for (std::sregex_iterator it(ops.begin(), ops.end(), re), end; it != end; ++it)
      writes.push_back({std::stoul((*it)[1].str(), nullptr, 16), std::stoul((*it)[2].str(), nullptr, 16)});
    Pairs low_bytes;
    for (const auto& [a, d] : expected) low_bytes.push_back({a & 0xFF, d});
    EXPECT_EQ(writes, low_bytes);
  }
}

// The small devices' read ends each byte with a repeated START and a STOP after one
// clock; the i2c decoder does not see that STOP and misreads the next address phase,
// so only the data of that read are checked. The EEPROM decoder stops at the
// address-only writes of the two-byte-address devices, so it is used for the 24C16.
INSTANTIATE_TEST_SUITE_P(Devices, SigrokI2c,
                         ::testing::Values(I2cCase{"24C16", false, false},
                                           I2cCase{"24C256", true, true}),
                         [](const auto& info) { return std::string(info.param.device); });

// --- Microwire ---

// The decoder takes the start bit on the first clock after CS rises. The 13-bit frames
// begin with a 0 that the device skips; this drops that first clock from the trace.
void drop_leading_zero_clocks(const std::string& in_path, const std::string& out_path) {
  std::ifstream in(in_path);
  std::ofstream out(out_path);
  std::string line, cs_id, sk_id, di_id;
  bool cs = false, di = false, fresh = false, dropping = false;
  while (std::getline(in, line)) {
    if (line.rfind("$var wire 1 ", 0) == 0) {
      std::istringstream words(line.substr(12));
      std::string id, name;
      words >> id >> name;
      if (name == "cs") cs_id = id;
      if (name == "sk") sk_id = id;
      if (name == "di") di_id = id;
    }
    if (line.size() >= 2 && (line[0] == '0' || line[0] == '1')) {
      const std::string id = line.substr(1);
      const bool v = line[0] == '1';
      if (id == cs_id) {
        fresh = v && !cs;
        cs = v;
      } else if (id == di_id) {
        di = v;
      } else if (id == sk_id) {
        if (v && fresh && !di) dropping = true;
        fresh = false;
        if (dropping) {
          if (!v) dropping = false;
          continue;
        }
      }
    }
    out << line << '\n';
  }
}

// Words as eeprom93xx shows them: "Write word" / "Read word", then address and data.
struct MwTransfers {
  Pairs writes, reads;
  bool enabled_and_erased = false;
};

MwTransfers mw_transfers(const std::string& text) {
  MwTransfers t;
  std::istringstream in(text);
  std::string line;
  Pairs* target = nullptr;
  uint32_t address = 0;
  bool enabled = false;
  std::smatch m;
  const std::regex re(R"((Address|Data): 0x([0-9a-f]+))");
  while (std::getline(in, line)) {
    if (line.find("Write enable") != std::string::npos) enabled = true;
    if (line.find("Erase all memory") != std::string::npos && enabled && t.writes.empty())
      t.enabled_and_erased = true;
    if (line.find("Write word") != std::string::npos) target = &t.writes;
    if (line.find("Read word") != std::string::npos) target = &t.reads;
    if (target && std::regex_search(line, m, re)) {
      const uint32_t v = std::stoul(m[2].str(), nullptr, 16);
      if (m[1] == "Address") address = v;
      else target->push_back({address, v});
    }
  }
  return t;
}

struct MwCase {
  const char* device;
  int address_bits, word_bits;
  bool leading_zero;
  size_t decoded;  // words the EEPROM decoder shows (it stops at address 0x100)
  friend void PrintTo(const MwCase& c, std::ostream* os) { *os << c.device; }
};

class SigrokMicrowire : public ::testing::TestWithParam<MwCase> {};

TEST_P(SigrokMicrowire, ProgrammingAndReadingShowTheBufferOnTheWires) {
  if (!have_sigrok()) GTEST_SKIP() << "sigrok-cli missing";
  const MwCase& c = GetParam();
  TempDir dir;
  Pairs expected;
  {
    Rig rig;
    insert_microwire(rig, c.device);
    const std::vector<uint8_t> data = random_bytes(ps.device_size, 8);
    for (uint32_t j = 0; j < ps.device_size; ++j) buffer_put_byte(j, data[j]);
    ps.work_addr = ps.device_size;
    traced_run(rig, dir / "program.vcd", mw_program);
    traced_run(rig, dir / "read.vcd", mw_read);
    const uint32_t step = c.word_bits / 8;
    for (uint32_t j = 0; j < ps.device_size; j += step)
      expected.push_back({j / step, step == 2 ? data[j] << 8 | data[j + 1] : data[j]});
  }
  const std::string decoders = "microwire:cs=cs:sk=sk:si=di:so=do,eeprom93xx:addresssize=" +
                               std::to_string(c.address_bits) +
                               ":wordsize=" + std::to_string(c.word_bits);
  for (const char* name : {"program.vcd", "read.vcd"}) {
    std::string file = dir / name;
    if (c.leading_zero) {
      drop_leading_zero_clocks(file, file + ".vcd");
      file += ".vcd";
    }
    MwTransfers t = mw_transfers(decode(decoders, "eeprom93xx", file));
    Pairs& seen = std::string(name) == "program.vcd" ? t.writes : t.reads;
    if (seen.size() > c.decoded) seen.resize(c.decoded);
    EXPECT_EQ(seen, Pairs(expected.begin(), expected.begin() + c.decoded)) << name;
    if (std::string(name) == "program.vcd") {
      EXPECT_TRUE(t.enabled_and_erased);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, SigrokMicrowire,
                         ::testing::Values(MwCase{"93C46", 6, 16, false, 64},
                                           MwCase{"93C66", 9, 8, true, 256}),
                         [](const auto& info) { return std::string(info.param.device); });

}  // namespace
