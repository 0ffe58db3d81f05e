// Code page 437, the character set of the PC screen, against Unicode and UTF-8: the
// presenters draw cells with it, and file names cross it between the screen (CP437)
// and the file system (UTF-8).
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// CP437 byte to Unicode code point (0x00 shows as a blank). The table is one to one.
char32_t cp437_to_unicode(uint8_t ch);
// The CP437 byte of a Unicode code point; false when the code page has none.
bool unicode_to_cp437(char32_t u, uint8_t& ch);
// A code point as UTF-8, appended to out.
void append_utf8(std::string& out, char32_t u);

// A file name as the screen shows it: each UTF-8 character as its CP437 byte, '?' for
// a character the code page lacks, a control character or a byte that is not UTF-8.
std::string name_to_cp437(const std::string& name);
// A name typed on the screen (CP437 bytes) as the file system's UTF-8.
std::string cp437_to_utf8(const std::string& text);

}  // namespace platform
