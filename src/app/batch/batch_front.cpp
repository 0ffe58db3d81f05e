#include "app/batch/batch_front.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "platform/pit.h"

namespace {

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;
constexpr uint32_t kMarksPerPhase = 52;
constexpr uint32_t kPicDataBytes = 64;
constexpr uint32_t kPic16WordsPerMark = 19;  // the 16C84 family's program and verify

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The text with its runs of blanks and line ends made one blank, and trimmed.
std::string plain(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    const bool blank = std::isspace(static_cast<unsigned char>(*p));
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : *p;
  }
  // The frame of dashes some texts have ("-----erase completed-----") goes too.
  while (!out.empty() && (out.back() == ' ' || out.back() == '-')) out.pop_back();
  const size_t first = out.find_first_not_of("- ");
  return first == std::string::npos ? "" : out.substr(first);
}

// The routines' phase titles are the screen's; the batch mode's lines say them in words.
constexpr struct {
  const char* screen;
  const char* words;
} kPhaseWords[] = {
    {"CheckEmpty chip", "checking that the chip is blank"},
    {"ID CODE", "reading the ID"},
    {"PIC program area", "PIC program memory"},
    {"PIC data area", "PIC data EEPROM"},
    {"PIC config area", "PIC configuration word"},
};

std::string phase_words(std::string title) {
  for (const auto& w : kPhaseWords)
    if (const size_t at = title.find(w.screen); at != std::string::npos)
      title.replace(at, std::strlen(w.screen), w.words);
  return title;
}

int hex_digits(uint32_t value) {
  int n = 1;
  while (value >>= 4) ++n;
  return n;
}

}  // namespace

void BatchFront::set_time_limit(uint64_t ns, std::string reason) {
  limit_ns_ = ns;
  limit_from_ = platform::clock().now_ns();
  limit_reason_ = std::move(reason);
}

void BatchFront::fail(const std::string& message) { fail(FailureDetail{message, "", {}, {}, {}}); }

void BatchFront::fail(const FailureDetail& detail) {
  if (failure_) return;
  failure_ = detail.message;
  detail_ = detail;
  out_.error(detail.message);
}

void BatchFront::phase_open(const char* title, uint16_t) {
  if (failure_) throw BatchStop{};
  title_ = title;
  progress_open_ = true;
  marks_ = 0;
  const uint32_t size = ps.device_size;
  const uint32_t extent = std::min(ps.work_addr, size);
  interval_ = std::max<uint32_t>(1, size / kMarksPerPhase);
  uint32_t total = size;
  const char* unit = "bytes";
  if (has(title_, "PIC data area")) {
    total = kPicDataBytes;
    interval_ = 1;
  } else if (has(title_, "PIC config area")) {
    total = 1;
    unit = "words";
  } else if (has(title_, "PIC program area")) {
    unit = "words";
    if (!has(title_, "reading") && ps.pic12c50x == 0) interval_ = kPic16WordsPerMark;
  } else if (title_ == "ID CODE") {
    total = 2;
  } else if (title_ == "programming chip" || title_ == "verifying chip" || title_ == "comparing chip") {
    total = extent;
  }
  out_.phase(phase_words(title_), total, unit);
}

// A side pane may open after a failure: the I2C error stop checks the board before it
// switches the socket off.
void BatchFront::info_open(InfoPane) { info_open_ = true; }

void BatchFront::close(Pane pane) {
  switch (pane) {
    case Pane::None:
      break;
    case Pane::Progress:
      if (progress_open_) out_.end_phase();
      progress_open_ = false;
      break;
    case Pane::Info:
      info_open_ = false;
      break;
  }
}

bool BatchFront::is_open(Pane pane) const {
  switch (pane) {
    case Pane::None: return false;
    case Pane::Progress: return progress_open_;
    case Pane::Info: return info_open_;
  }
  return false;
}

void BatchFront::mark() {
  ++marks_;
  out_.advance(marks_ * interval_);
}

std::string BatchFront::failure_text(const Message& m, FailureDetail& detail) const {
  const std::string text = plain(m.text);
  if (has(text, "hardware error"))
    return "no board answers on " + ps.port_name + ": check its power and its connections";
  std::string what;
  if (has(title_, "verifying") || has(title_, "comparing")) what = "verify failed";
  else if (has(title_, "CheckEmpty")) what = "not blank";
  else if (has(title_, "PIC config area")) what = "programming the configuration word failed";
  else if (has(title_, "programming chip zero")) what = "the zero pass before the erase failed";
  else if (has(title_, "programming")) what = "programming failed";
  else if (has(title_, "erasing")) what = "erase failed";
  else if (has(title_, "reading")) what = "read failed";
  else what = "failed";
  detail.what = what;
  // Why a wait gave up, after the address and values where the routine gives them.
  const std::string reason = reason_.empty() ? "" : ": " + reason_;

  const bool pic_words = has(title_, "PIC program area") || has(title_, "PIC config area");
  const bool pic_data = has(title_, "PIC data area");
  char part[96];
  if (m.address) {
    detail.address = m.address;
    detail.chip = m.chip;
    detail.file = m.file;
    if (pic_words)
      std::snprintf(part, sizeof part, " at word 0x%04X", unsigned{static_cast<uint16_t>(*m.address)});
    else if (pic_data)
      std::snprintf(part, sizeof part, " at data EEPROM byte 0x%02X", static_cast<unsigned>(*m.address));
    else
      std::snprintf(part, sizeof part, " at 0x%0*X",
                    std::max(4, hex_digits(std::max<uint32_t>(ps.device_size, 1) - 1)),
                    static_cast<unsigned>(*m.address));
    what += part;
    const char* value_format = pic_words ? (ps.pic12c50x ? "0x%03X" : "0x%04X") : "0x%02X";
    std::string values;
    if (m.chip) {
      std::snprintf(part, sizeof part, value_format, unsigned{*m.chip});
      values += std::string("chip ") + part;
    }
    if (m.file) {
      // The value the routine wanted: the file's, or the erased or zeroed state.
      const bool from_file = (has(title_, "programming") && !has(title_, "zero")) ||
                             has(title_, "verifying") || has(title_, "comparing");
      std::snprintf(part, sizeof part, value_format, unsigned{*m.file});
      values += std::string(values.empty() ? "" : ", ") + (from_file ? "file " : "expected ") + part;
    }
    if (!values.empty()) what += ": " + values;
    return what + reason;
  }
  if (!reason.empty()) return what + reason;
  if (!text.empty() && text != "error" && !has(text, "Error at")) what += ": " + text;
  return what;
}

void BatchFront::say(Pane pane, const Message& message) {
  (void)pane;
  switch (message.kind) {
    case Said::Progress:
      break;  // pulse widths, sectors: the bar says enough
    case Said::Failure: {
      FailureDetail detail;
      detail.message = failure_text(message, detail);
      fail(detail);
      break;
    }
    case Said::Done:
      if (pane != Pane::Info) out_.note(plain(message.text));  // "erase completed"
      break;
    case Said::Result:
      id_result_ = message;
      break;
  }
}

uint16_t BatchFront::wait_key(Wait why) {
  switch (why) {
    case Wait::Failure:
    case Wait::Interrupted:
      if (!failure_) fail("failed in " + (title_.empty() ? std::string("the routine") : phase_words(title_)));
      return kEsc;
    case Wait::ProgramReread:
      // The routine has read the byte again for the longest program time already.
      reason_ = "a byte did not program within the 300 us the datasheet allows";
      return kEsc;
    case Wait::Done:
    case Wait::Dialog:
      return kEnter;
  }
  return kEnter;
}

bool BatchFront::esc_pressed() {
  if (failure_) return true;
  if (limit_ns_ != 0 && platform::clock().now_ns() - limit_from_ >= limit_ns_) {
    reason_ = limit_reason_;
    limit_ns_ = 0;
    return true;
  }
  return false;
}

void BatchFront::memory_error(const char* text) { fail("image memory: " + plain(text)); }
