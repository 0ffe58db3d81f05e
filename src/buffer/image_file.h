// Chip-image files for the command line, apart from the screen: a file is read in the
// format given, else the one its name's extension says, else by its content (Intel
// HEX, S-records S1/S2/S3, else binary), and written in the format given or the one
// its name says (binary for a name that says none). "-" is
// standard input or output. Lines may be of any length; every record is checked
// (checksum, type, length) and a refused one ends the read with a message that names
// the file and the line. The image a read gives starts erased: bytes 0xFF, PIC words
// all ones, so what the file does not define stays unprogrammed.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/pic_image.h"

enum class FileFormat : uint8_t { Auto, IntelHex, SRecord, Binary };

// "hex"/"ihex"/"ihx", "srec"/"s19"/"s28"/"s37"/"mot", "bin"/"binary"/"raw"/"rom"/"img",
// "auto" (any case); nullopt for anything else.
std::optional<FileFormat> file_format_named(std::string_view text);
// The format the name's extension says: ".hex"/".ihex"/".ihx" Intel HEX,
// ".srec"/".s19"/".s28"/".s37"/".mot" S-records, ".bin"/".raw"/".rom"/".img" binary;
// Auto for a name that says nothing (none of these, no extension, "-").
FileFormat file_format_said_by_name(std::string_view path);
// The format a file of this name is written in: the one its name says, else binary.
FileFormat file_format_for_name(std::string_view path);

// A read or write: an empty error means done.
struct FileResult {
  std::string error;
  bool ok() const { return error.empty(); }
};

// A parallel chip's image.
struct ByteImage {
  std::vector<uint8_t> bytes;  // device_size bytes, 0xFF where the file has nothing
  uint32_t extent = 0;         // highest address the file defines + 1 (0: none)
  FileFormat format = FileFormat::Auto;  // what the content was read as
};

// Where a PIC's areas lie. The image is PicImage's layout: kPicImageWords words indexed
// by file byte address / 2, configuration at word 0x2007, data EEPROM at 0x2100-0x213F
// (file bytes 0x4200 up, one byte in the low half of each word).
struct PicLayout {
  uint32_t program_words;  // 512, 1024 or 2048
  bool twelve_bit;         // 12C50x: 12-bit words; its files carry the configuration
                           // word at word 0xFFF (file bytes 0x1FFE, 0x1FFF)
  bool data_eeprom;        // 16C84/16F84: 64 bytes of data EEPROM
};

struct PicWords {
  std::vector<uint16_t> words;  // kPicImageWords, erased where the file has nothing
  uint32_t extent = 0;          // highest word index the file defines + 1
  FileFormat format = FileFormat::Auto;
  bool config_defined = false;  // the file gives the configuration word
};

// The whole content of a file, or of standard input for "-"; an input longer than
// `most` bytes is refused once that much is read (an endless one too).
FileResult read_whole_file(const std::string& path, std::string& content,
                           size_t most = static_cast<size_t>(-1));
// Writes content to the file, or to standard output for "-", through the program's one
// file writer (platform/file_writer.h): a regular file is written beside its target and
// renamed over it when complete, so a failed write leaves the old file as it was; a
// device or a pipe is written directly.
FileResult write_whole_file(const std::string& path, std::string_view content);

// The content of a file as a chip image. name is what messages call the file.
FileResult parse_byte_image(std::string_view content, FileFormat format, uint32_t device_size,
                            std::string_view name, ByteImage& image);
FileResult parse_pic_image(std::string_view content, FileFormat format, const PicLayout& layout,
                           std::string_view name, PicWords& image);

// The file content of an image. Byte images: the bytes from address 0 (Intel HEX with
// 16 bytes a record and extended linear address records above 64 KB; S-records with
// 32; binary as they are). PIC images: the program words, the configuration word and,
// where the part has it, the data EEPROM, as gpasm lays them out; a binary file holds
// the PicImage words 0 to 0x213F, low byte first.
std::string byte_image_text(FileFormat format, std::span<const uint8_t> bytes);
std::string pic_image_text(FileFormat format, std::span<const uint16_t> words,
                           const PicLayout& layout);

// Read and parse, or format and write, in one step. The load's format Auto means by
// the name, else by content; the save's format Auto means by the name's extension.
// A load reads no more than a file for the device can need: the device's bytes (the
// PIC image's for a PIC) for a binary, twenty times that and a megabyte for a record
// file or a name that says nothing.
FileResult load_byte_image(const std::string& path, FileFormat format, uint32_t device_size,
                           ByteImage& image);
FileResult load_pic_image(const std::string& path, FileFormat format, const PicLayout& layout,
                          PicWords& image);
FileResult save_byte_image(const std::string& path, FileFormat format,
                           std::span<const uint8_t> bytes);
FileResult save_pic_image(const std::string& path, FileFormat format,
                          std::span<const uint16_t> words, const PicLayout& layout);
