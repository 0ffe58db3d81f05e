// Chip-image files for the command line. The records are read with the parsers the
// interactive loads use; what differs is the frame around them: whole lines of any
// length, every line a record, the end record required (a file cut short is refused,
// not loaded in part), data outside the chip refused, and messages returned instead of
// shown.
#include "buffer/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "buffer/buffer.h"
#include "buffer/pic_image.h"
#include "buffer/records.h"
#include "buffer/srec_save.h"
#include "platform/file_writer.h"

namespace {

constexpr uint16_t kConfigWord = kPicConfigIndex;
constexpr uint16_t kDataWord = kPicDataIndex;
constexpr uint16_t kDataBytes = kPicDataBytes;
constexpr uint32_t kPicBinaryWords = kPicDataEnd;  // words 0 to 0x213F
constexpr size_t kHexBytesPerRecord = 16;

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: tolower is undefined for a negative char, which a byte above 0x7F can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string hex_address(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", address);
  return text;
}

std::string display_name(std::string_view name) {
  return name == "-" ? std::string("standard input") : std::string(name);
}

// ---- Where the bytes of a file go ----

// Stores one byte at a file byte address; false when the address lies outside the image.
using StoreByte = std::function<bool(uint32_t address, uint8_t byte)>;

// What the record readers know of their destination. They pass file byte addresses to store, which
// maps and checks them, so the same readers serve the byte image and the PIC word image.
struct Target {
  StoreByte store;
  std::string outside;  // what an address outside is outside of, for the message
};

// ---- Lines ----

// Splits content into lines ending in LF, CR LF or a lone CR; the line end is not part
// of the line.
class Lines {
 public:
  // Holds a view, not a copy: content must outlive the object.
  explicit Lines(std::string_view content) : rest_(content) {}
  bool next(std::string& line) {
    // A line end that closes the content starts no further line: "a\n" is one line, while "a\n\nb"
    // is three, the second of them empty.
    if (rest_.empty()) return false;
    const size_t end = rest_.find_first_of("\r\n");
    // Without a line end, end is npos and substr takes all that is left.
    line.assign(rest_.substr(0, end));
    // Counted before the line is handed out, so number() gives the 1-based number of the line last
    // returned, as line_error prints it.
    ++number_;
    if (end == std::string_view::npos) {
      rest_ = {};
    } else {
      // CR LF is taken as one line end; counting it as two would put an empty line after each
      // record, which read_hex refuses, and would double the line numbers.
      const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
      rest_.remove_prefix(end + (crlf ? 2 : 1));
    }
    return true;
  }
  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

bool blank(std::string_view line) {
  // An empty line counts as blank too, since all_of holds for no characters. 0x1A is Ctrl-Z, the
  // end-of-file character of DOS text files.
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\x1A'; });
}

std::string line_error(std::string_view name, int line, const std::string& text) {
  return display_name(name) + ":" + std::to_string(line) + ": " + text;
}

std::string column_error(std::string_view name, int line, size_t column, const std::string& text) {
  return display_name(name) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + text;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The content without the UTF-8 byte-order mark an editor may have put first.
std::string_view without_mark(std::string_view content) {
  if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
  return content;
}

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }
bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The column (from 1) of the first character of a record line that is not part of a
// record: after optional blanks, the lead ("S" and a digit, or ":"), then the pairs of
// hexadecimal digits the count in the first pair asks for (fixed_pairs more than the
// count besides the count itself), then nothing but blanks. 0 when the line has that shape; what
// is then the reason.
size_t record_shape(std::string_view line, size_t lead, size_t fixed_pairs, const char*& what) {
  size_t at = 0;
  while (at < line.size() && is_blank_char(line[at])) ++at;
  at += lead;
  size_t pairs = 0;  // the record's length in pairs of digits, once the count is read
  for (size_t digits = 0;; ++digits, ++at) {
    if (pairs != 0 && digits == 2 * pairs) break;
    if (at >= line.size() || !is_hex_digit(line[at])) {
      what = at >= line.size() ? "the record is cut short" : "not a hexadecimal digit";
      return at + 1;
    }
    if (digits == 1) {
      const char* count_pair = line.data() + at - 1;
      uint8_t count = 0;
      read_hex_byte(count_pair, count);
      pairs = 1 + fixed_pairs + count;
    }
  }
  for (; at < line.size(); ++at)
    if (!is_blank_char(line[at])) {
      what = "text after the record (the line holds one record and nothing else)";
      return at + 1;
    }
  return 0;
}

const char* read_failure(RecordRead r) {
  return r == RecordRead::BadChecksum ? "checksum error"
                                      : "malformed record (cut short or not hexadecimal)";
}

// ---- Intel HEX ----

enum HexType : uint8_t { Data = 0, End = 1, Segment = 2, StartSegment = 3, Linear = 4, StartLinear = 5 };

// The data count each non-data record type must have.
int hex_count_for(uint8_t type) {
  switch (type) {
    case End: return 0;
    case Segment:
    case Linear: return 2;
    case StartSegment:
    case StartLinear: return 4;
    // -1 equals no record's count. Data records also land here because their count is free, so the
    // caller must leave them out of the comparison.
    default: return -1;
  }
}

std::string read_hex(std::string_view content, std::string_view name, const Target& target) {
  Lines lines(without_mark(content));
  std::string line;
  uint32_t base = 0;
  HexRecord r;
  bool first = true;
  while (lines.next(line)) {
    auto fail = [&](const std::string& text) { return line_error(name, lines.number(), text); };
    if (first && blank(line)) continue;  // blank lines before the first record
    first = false;
    const size_t lead = line.find_first_not_of(" \t");
    if (lead == std::string::npos || line[lead] != ':')
      return column_error(name, lines.number(), lead == std::string::npos ? 1 : lead + 1,
                          "not an Intel HEX record");
    // Count, address and type, then the data and the checksum.
    const char* what = "";
    if (const size_t column = record_shape(line, 1, 4, what); column != 0)
      return column_error(name, lines.number(), column, what);
    const RecordRead read = hex_read_record(line.c_str(), r);
    if (read != RecordRead::Ok) return fail(read_failure(read));
    if (r.type > StartLinear) {
      char text[48];
      std::snprintf(text, sizeof text, "unknown record type 0x%02X", r.type);
      return fail(text);
    }
    if (r.type != Data && r.count != hex_count_for(r.type)) {
      char text[64];
      std::snprintf(text, sizeof text, "record type 0x%02X with %d data bytes (needs %d)", r.type,
                    r.count, hex_count_for(r.type));
      return fail(text);
    }
    switch (r.type) {
      case Data:
        for (int i = 0; i < r.count; ++i) {
          const uint32_t a = base + r.address + i;
          if (!target.store(a, r.data[i]))
            return fail("data at " + hex_address(a) + " lies outside " + target.outside);
        }
        break;
      case End:
        return "";
      case Segment:
      case Linear: {
        const uint32_t value = static_cast<uint32_t>(r.data[0]) << 8 | r.data[1];
        base = r.type == Segment ? value << 4 : value << 16;
        break;
      }
      default:  // start addresses mean nothing to a chip
        break;
    }
  }
  return display_name(name) + ": no end record (the file may be cut short)";
}

// ---- S-records ----

// Address bytes of each record type S0 to S9; 0 for the reserved S4.
constexpr std::array<int, 10> kSrecAddressBytes = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

std::string read_srec(std::string_view content, std::string_view name, const Target& target) {
  Lines lines(without_mark(content));
  std::string line;
  SRecord r;
  uint32_t data_records = 0;
  // A file ends with its terminator, or (as srec_cat writes files without a start
  // address) with the count record after the last data record.
  bool counted = false;
  while (lines.next(line)) {
    auto fail = [&](const std::string& text) { return line_error(name, lines.number(), text); };
    if (blank(line)) continue;
    const size_t lead = line.find_first_not_of(" \t");
    if (line.size() < lead + 2 || line[lead] != 'S' || !std::isdigit(static_cast<unsigned char>(line[lead + 1])))
      return column_error(name, lines.number(), lead + 1, "not an S-record");
    line.erase(0, lead);
    const int type = line[1] - '0';
    const int address_bytes = kSrecAddressBytes[type];
    if (address_bytes == 0) return fail("unknown record type S" + std::to_string(type));
    // The count covers the address, the data and the checksum.
    const char* what = "";
    if (const size_t column = record_shape(line, 2, 0, what); column != 0)
      return column_error(name, lines.number(), column + lead, what);
    const RecordRead read = srec_read_record(line.c_str(), address_bytes, r);
    if (read != RecordRead::Ok) return fail(read_failure(read));
    switch (type) {
      case 1:
      case 2:
      case 3:
        ++data_records;
        counted = false;
        for (int i = 0; i < r.data_count; ++i) {
          uint32_t a = r.address + i;
          if (type == 1) a &= 0xFFFF;  // 16-bit addresses wrap, as the interactive load has it
          if (!target.store(a, r.data[i]))
            return fail("data at " + hex_address(a) + " lies outside " + target.outside);
        }
        break;
      case 5:
      case 6:
        if (r.address != data_records)
          return fail("the count record says " + std::to_string(r.address) + " data records, " +
                      std::to_string(data_records) + " came before it");
        counted = true;
        break;
      case 7:
      case 8:
      case 9:
        return "";
      default:  // S0: the header
        break;
    }
  }
  if (counted) return "";
  return display_name(name) + ": no termination or count record (the file may be cut short)";
}

// ---- Format by content ----

// The text starts with at least n hexadecimal digits.
bool starts_with_digits(std::string_view text, size_t n) {
  return text.size() >= n && std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), is_hex_digit);
}

// The sizes of the shortest records: HEX count, address, type, checksum (10
// digits); an S-record's count, a 16-bit address and the checksum (8).
constexpr size_t kHexLeastDigits = 10;
constexpr size_t kSrecLeastDigits = 8;

// A record file is text whose first line after a byte-order mark and blank lines
// starts as a record does: ":" and the digits of the shortest HEX record, or "S", a
// digit and those of the shortest S-record. What follows on the line is the reader's
// to check: a record file with a bad line is refused, never taken for binary.
// Anything else is a binary image.
FileFormat format_of_content(std::string_view content) {
  Lines lines(without_mark(content));
  std::string line;
  while (lines.next(line)) {
    if (blank(line)) continue;
    std::string_view l = line;
    while (!l.empty() && is_blank_char(l.front())) l.remove_prefix(1);
    if (l.size() > 1 && l[0] == ':' && starts_with_digits(l.substr(1), kHexLeastDigits))
      return FileFormat::IntelHex;
    if (l.size() > 2 && l[0] == 'S' && std::isdigit(static_cast<unsigned char>(l[1])) &&
        starts_with_digits(l.substr(2), kSrecLeastDigits))
      return FileFormat::SRecord;
    return FileFormat::Binary;
  }
  return FileFormat::Binary;
}

std::string read_records(std::string_view content, FileFormat format, std::string_view name,
                         const Target& target) {
  // Takes IntelHex or SRecord only: any other format would be read as S-records. The callers
  // resolve Auto and deal with Binary before they come here.
  return format == FileFormat::IntelHex ? read_hex(content, name, target)
                                        : read_srec(content, name, target);
}

// The format given; else the one the name says; else by the content.
FileFormat resolved(FileFormat format, std::string_view content, std::string_view name) {
  if (format == FileFormat::Auto) format = file_format_said_by_name(name);
  return format == FileFormat::Auto ? format_of_content(content) : format;
}

// The longest input a load of a device of `binary_size` bytes reads (more is refused):
// a binary holds the device; a record file may take 15 to 18 characters a byte with
// one byte a record and CR LF line ends, and a megabyte is left for headers and blank
// lines.
size_t longest_input(FileFormat format, std::string_view path, size_t binary_size) {
  if (format == FileFormat::Auto) format = file_format_said_by_name(path);
  if (format == FileFormat::Binary) return binary_size;
  return 20 * binary_size + (size_t{1} << 20);
}

// ---- Output ----

// Intel HEX lines for the segments: 16 bytes a record, an extended linear address record
// wherever the upper 16 address bits change (none for a file below 64 KB), the end record.
std::string hex_text(std::span<const ImageSegment> segments) {
  std::string out;
  // Starts at 0 because a reader's base does, and is kept from one segment to the next, so a
  // segment in the same 64 KB as the one before it gets no address record.
  uint32_t upper = 0;
  for (const ImageSegment& s : segments) {
    size_t at = 0;
    while (at < s.bytes.size()) {
      const uint32_t a = s.address + static_cast<uint32_t>(at);
      if (a >> 16 != upper) {
        upper = a >> 16;
        const uint8_t value[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
        out += hex_record_line(2, 0, Linear, value);
      }
      // A record stays within its 64 KB.
      const size_t n = std::min({kHexBytesPerRecord, s.bytes.size() - at,
                                 static_cast<size_t>(0x10000 - (a & 0xFFFF))});
      // The cast keeps the lower 16 address bits; the upper ones were given by the last linear
      // record. With 16 bytes left at 0xFFF8, this record takes 8, and the other 8 follow at 0000
      // behind a linear record with the value 1.
      out += hex_record_line(static_cast<uint8_t>(n), static_cast<uint16_t>(a), Data,
                             s.bytes.data() + at);
      at += n;
    }
  }
  // With a count of 0 the null data pointer is never read; the line is ":00000001FF".
  out += hex_record_line(0, 0, End, nullptr);
  return out;
}

std::string segments_text(FileFormat format, std::span<const ImageSegment> segments) {
  // Any format other than IntelHex is written as S-records, so Binary and Auto must be dealt with
  // by the caller.
  if (format == FileFormat::IntelHex) return hex_text(segments);
  return srec_text(segments);
}

std::vector<uint8_t> word_bytes(std::span<const uint16_t> words) {
  std::vector<uint8_t> out;
  out.reserve(2 * words.size());
  for (uint16_t w : words) {
    // Low byte first, the order in which parse_pic_image puts words together again: 0x0FFF becomes
    // FF 0F.
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  return out;
}

uint16_t erased_word(const PicLayout& layout) { return pic_erased_word(layout.twelve_bit); }

std::string errno_text(const std::string& what, const std::string& path) {
  // Reads errno as it stands, so call it straight after the failing call, before a close or unlink
  // can change it.
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::optional<FileFormat> file_format_named(std::string_view text) {
  const std::string t = lower(text);
  if (t == "auto") return FileFormat::Auto;
  if (t == "hex" || t == "ihex" || t == "ihx") return FileFormat::IntelHex;
  if (t == "srec" || t == "s19" || t == "s28" || t == "s37" || t == "mot") return FileFormat::SRecord;
  if (t == "bin" || t == "binary" || t == "raw" || t == "rom" || t == "img") return FileFormat::Binary;
  return std::nullopt;
}

FileFormat file_format_said_by_name(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return FileFormat::Auto;
  const std::string extension = lower(base.substr(dot + 1));
  // "binary" and "auto" name formats but are no file name extensions.
  if (extension == "binary" || extension == "auto") return FileFormat::Auto;
  return file_format_named(extension).value_or(FileFormat::Auto);
}

FileFormat file_format_for_name(std::string_view path) {
  const FileFormat f = file_format_said_by_name(path);
  return f == FileFormat::Auto ? FileFormat::Binary : f;
}

FileResult read_whole_file(const std::string& path, std::string& content, size_t most) {
  content.clear();
  const bool std_in = path == "-";
  const int fd = std_in ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno_text("open", path)};
  struct stat st;
  if (!std_in && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {"cannot read " + path + ": it is a directory"};
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      FileResult r{errno_text("read", std_in ? "standard input" : path)};
      if (!std_in) ::close(fd);
      return r;
    }
    content.append(chunk, static_cast<size_t>(n));
    // An endless input (a device, a pipe) ends here, not in all the memory there is.
    if (content.size() > most) {
      if (!std_in) ::close(fd);
      content.clear();
      return {display_name(path) + ": more than " + std::to_string(most) + " bytes, longer than " +
              "any file for the device can be"};
    }
  }
  if (!std_in) ::close(fd);
  return {};
}

FileResult write_whole_file(const std::string& path, std::string_view content) {
  return {platform::write_file(path, content).message};
}

FileResult parse_byte_image(std::string_view content, FileFormat format, uint32_t device_size,
                            std::string_view name, ByteImage& image) {
  image.bytes.assign(device_size, 0xFF);
  image.extent = 0;
  image.format = resolved(format, content, name);
  if (image.format == FileFormat::Binary) {
    if (content.empty()) return {display_name(name) + ": the file is empty"};
    if (content.size() > device_size)
      return {display_name(name) + ": " + std::to_string(content.size()) +
              " bytes, more than the device holds (" + std::to_string(device_size) + " bytes)"};
    std::copy(content.begin(), content.end(), image.bytes.begin());
    image.extent = static_cast<uint32_t>(content.size());
    return {};
  }
  const Target target{[&](uint32_t a, uint8_t b) {
                        if (a >= device_size) return false;
                        image.bytes[a] = b;
                        image.extent = std::max(image.extent, a + 1);
                        return true;
                      },
                      "the device (" + std::to_string(device_size) + " bytes)"};
  return {read_records(content, image.format, name, target)};
}

FileResult parse_pic_image(std::string_view content, FileFormat format, const PicLayout& layout,
                           std::string_view name, PicWords& image) {
  image.words.assign(kPicImageWords, erased_word(layout));
  std::fill(image.words.begin() + kDataWord, image.words.begin() + kDataWord + kDataBytes, kPicErasedData);
  image.extent = 0;
  image.config_defined = false;
  image.format = resolved(format, content, name);
  // Byte b of the file is a half of word b / 2, the low half at even addresses.
  auto put = [&](uint32_t word, bool high, uint8_t b) {
    uint16_t& w = image.words[word];
    w = high ? static_cast<uint16_t>((w & 0x00FF) | b << 8) : static_cast<uint16_t>((w & 0xFF00) | b);
    image.extent = std::max(image.extent, word + 1);
    if (word == kConfigWord) image.config_defined = true;
  };
  if (image.format == FileFormat::Binary) {
    if (content.empty()) return {display_name(name) + ": the file is empty"};
    if (content.size() > kPicImageBytes)
      return {display_name(name) + ": " + std::to_string(content.size()) +
              " bytes, more than the PIC image holds (" + std::to_string(kPicImageBytes) +
              " bytes)"};
    for (uint32_t i = 0; i < content.size(); ++i)
      put(i / 2, i % 2 == 1, static_cast<uint8_t>(content[i]));
    return {};
  }
  const Target target{[&](uint32_t a, uint8_t b) {
                        uint32_t word = a / 2;
                        if (layout.twelve_bit && word == kPicFileConfig12) word = kConfigWord;
                        if (word >= static_cast<uint32_t>(kPicImageWords)) return false;
                        put(word, a % 2 == 1, b);
                        return true;
                      },
                      "the PIC image (" + std::to_string(kPicImageBytes) + " bytes)"};
  return {read_records(content, image.format, name, target)};
}

std::string byte_image_text(FileFormat format, std::span<const uint8_t> bytes) {
  // Auto is written as binary here; save_byte_image has already replaced it by the format the file
  // name calls for.
  if (format == FileFormat::Binary || format == FileFormat::Auto)
    return std::string(bytes.begin(), bytes.end());
  // The segment covers the whole span from address 0, so the caller decides how much is written by
  // the span it passes.
  const ImageSegment segment{0, bytes};
  return segments_text(format, {&segment, 1});
}

std::string pic_image_text(FileFormat format, std::span<const uint16_t> words,
                           const PicLayout& layout) {
  // The first and subspan calls below are undefined beyond the end of words, so a shorter image
  // yields no text at all.
  if (words.size() < kPicBinaryWords) return "";
  if (format == FileFormat::Binary || format == FileFormat::Auto) {
    const std::vector<uint8_t> bytes = word_bytes(words.first(kPicBinaryWords));
    return std::string(bytes.begin(), bytes.end());
  }
  const uint32_t program = std::min(layout.program_words, kPicProgramWordsMax);
  // The segments built below only refer to these three vectors, which therefore have to live until
  // segments_text returns.
  const std::vector<uint8_t> program_bytes = word_bytes(words.first(program));
  const std::vector<uint8_t> config_bytes = word_bytes(words.subspan(kConfigWord, 1));
  const std::vector<uint8_t> data_bytes = word_bytes(words.subspan(kDataWord, kDataBytes));
  // Record addresses count bytes and the indices count words, hence the factor 2: word 0x400 is
  // written at 0x800.
  const uint32_t config_at = 2u * (layout.twelve_bit ? kPicFileConfig12 : kConfigWord);
  std::vector<ImageSegment> segments = {{0, program_bytes}, {config_at, config_bytes}};
  if (layout.data_eeprom) segments.push_back({2u * kDataWord, data_bytes});
  return segments_text(format, segments);
}

FileResult load_byte_image(const std::string& path, FileFormat format, uint32_t device_size,
                           ByteImage& image) {
  std::string content;
  if (FileResult r = read_whole_file(path, content, longest_input(format, path, device_size)); !r.ok())
    return r;
  return parse_byte_image(content, format, device_size, path, image);
}

FileResult load_pic_image(const std::string& path, FileFormat format, const PicLayout& layout,
                          PicWords& image) {
  std::string content;
  if (FileResult r = read_whole_file(path, content, longest_input(format, path, kPicImageBytes)); !r.ok())
    return r;
  return parse_pic_image(content, format, layout, path, image);
}

FileResult save_byte_image(const std::string& path, FileFormat format,
                           std::span<const uint8_t> bytes) {
  // The extension decides, not the content. Standard output, "-", has none and so gets binary
  // unless the caller names a format.
  if (format == FileFormat::Auto) format = file_format_for_name(path);
  return write_whole_file(path, byte_image_text(format, bytes));
}

FileResult save_pic_image(const std::string& path, FileFormat format,
                          std::span<const uint16_t> words, const PicLayout& layout) {
  // Settled before the text is made, since pic_image_text would take Auto for binary even with a
  // name ending in ".hex".
  if (format == FileFormat::Auto) format = file_format_for_name(path);
  return write_whole_file(path, pic_image_text(format, words, layout));
}
