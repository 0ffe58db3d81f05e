#include "app/batch/batch_front.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/state.h"
#include "platform/pit.h"

namespace {

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;

// The text with its runs of blanks and line ends made one blank, and trimmed.
std::string plain(const char* text) {
  // Leading blanks never get in, since a blank is dropped while the result is empty or already
  // ends in one.
  std::string out;
  for (const char* p = text; *p; ++p) {
    const bool blank = std::isspace(static_cast<unsigned char>(*p));
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : *p;
  }
  // The frame of dashes some texts have ("-----erase completed-----") goes too.
  while (!out.empty() && (out.back() == ' ' || out.back() == '-')) out.pop_back();
  // A text of nothing but dashes and blanks is empty by now, so the search finds nothing and the
  // result is "".
  const size_t first = out.find_first_not_of("- ");
  return first == std::string::npos ? "" : out.substr(first);
}

// How an address of the phase is named.
enum class Where : uint8_t { Address, Word, DataByte };

// What the batch mode says of a phase.
struct PhaseWords {
  const char* doing;        // the progress line ("reading chip")
  const char* failed;       // what failed when the phase stops ("read failed")
  const char* interrupted;  // an Esc that stopped a wait on the chip
  const char* done;         // the note of a phase that ended well, or nullptr
  Where where;
  bool wanted_from_file;  // the value wanted is the file's, else the erased or zeroed state
};

// The words outside any phase (a failure before the first opened).
constexpr PhaseWords kNoPhaseWords{"", "failed", "interrupted!", nullptr, Where::Address, false};

PhaseWords words_of(Phase phase) {
  switch (phase) {
    case Phase::Read:
      return {"reading chip", "read failed", "read interrupted!", nullptr, Where::Address, false};
    case Phase::Program:
      return {"programming chip", "programming failed", "program interrupted!", nullptr, Where::Address, true};
    case Phase::ZeroPass:
      return {"programming chip zero", "the zero pass before the erase failed", "zero pass interrupted!", nullptr,
              Where::Address, false};
    case Phase::Verify:
      return {"verifying chip", "verify failed", "verify interrupted!", nullptr, Where::Address, true};
    case Phase::Compare:
      return {"comparing chip", "verify failed", "compare interrupted!", nullptr, Where::Address, true};
    case Phase::BlankCheck:
      return {"checking that the chip is blank", "not blank", "blank check interrupted!", nullptr,
              Where::Address, false};
    case Phase::Erase:
      return {"erasing chip", "erase failed", "erase interrupted!", "erase completed", Where::Address, false};
    case Phase::ReadId:
      return {"reading the ID", "failed", "ID read interrupted!", nullptr, Where::Address, false};
    case Phase::PicReadWords:
      return {"reading PIC program memory", "read failed", "read interrupted!", nullptr, Where::Word, false};
    case Phase::PicProgramWords:
      return {"programming PIC program memory", "programming failed", "program interrupted!", nullptr, Where::Word,
              true};
    case Phase::PicVerifyWords:
      return {"verifying PIC program memory", "verify failed", "verify interrupted!", nullptr, Where::Word, true};
    case Phase::PicReadData:
      return {"reading PIC data EEPROM", "read failed", "read interrupted!", nullptr, Where::DataByte, false};
    case Phase::PicProgramData:
      return {"programming PIC data EEPROM", "programming failed", "program interrupted!", nullptr,
              Where::DataByte, true};
    case Phase::PicVerifyData:
      return {"verifying PIC data EEPROM", "verify failed", "verify interrupted!", nullptr, Where::DataByte, true};
    case Phase::PicProgramConfig:
      return {"programming PIC configuration word", "programming the configuration word failed",
              "program interrupted!", nullptr, Where::Word, true};
  }
  return kNoPhaseWords;
}

const char* unit_words(Unit unit) {
  switch (unit) {
    case Unit::Bytes: return "bytes";
    case Unit::Words: return "words";
  }
  return "bytes";
}

// Zero still counts as one digit; 0x7FFFF gives 5.
int hex_digits(uint32_t value) {
  int n = 1;
  while (value >>= 4) ++n;
  return n;
}

}  // namespace

void BatchFront::set_time_limit(uint64_t ns, std::string reason) {
  limit_ns_ = ns;
  // The time counts from this call, not from the routine's start, so set the limit right before
  // the wait it is for.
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

void BatchFront::phase_open(const PhaseStart& start) {
  if (failure_) throw BatchStop{};
  phase_ = start.phase;
  progress_open_ = true;
  marks_ = 0;
  interval_ = std::max<uint32_t>(1, start.per_mark);
  out_.phase(words_of(start.phase).doing, start.total, unit_words(start.unit));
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
  // The third mark at 630 units each reports 1890 units done since the phase opened.
  out_.advance(marks_ * interval_);
}

std::string BatchFront::failure_text(const Message& m, FailureDetail& detail) const {
  const PhaseWords words = phase_ ? words_of(*phase_) : kNoPhaseWords;
  std::string what = words.failed;
  // Why a wait gave up, after the address and values where the routine gives them.
  const std::string reason = reason_.empty() ? "" : ": " + reason_;
  // What the phase's own words leave out.
  std::string tail;
  switch (m.fault) {
    case Fault::NoBoard:
      return "no board answers on " + ps.port_name + ": check its power and its connections";
    case Fault::Interrupted:
      tail = std::string(": ") + words.interrupted;
      break;
    case Fault::None:
    case Fault::Mismatch:
    case Fault::NotBlank:
    case Fault::NotProgrammed:
    case Fault::NotErased:
    case Fault::ConfigWord:
    case Fault::NoAnswer:
    case Fault::LoadCut:
      break;
  }
  detail.what = what;

  const bool pic_words = words.where == Where::Word;
  char part[96];
  if (m.address) {
    detail.address = m.address;
    detail.chip = m.chip;
    detail.file = m.file;
    switch (words.where) {
      case Where::Word:
        std::snprintf(part, sizeof part, " at word 0x%04X", unsigned{static_cast<uint16_t>(*m.address)});
        break;
      case Where::DataByte:
        std::snprintf(part, sizeof part, " at data EEPROM byte 0x%02X", static_cast<unsigned>(*m.address));
        break;
      case Where::Address:
        std::snprintf(part, sizeof part, " at 0x%0*X",
                      std::max(4, hex_digits(std::max<uint32_t>(ps.device_size, 1) - 1)),
                      static_cast<unsigned>(*m.address));
        break;
    }
    what += part;
    const char* value_format = pic_words ? (ps.pic12c50x ? "0x%03X" : "0x%04X") : "0x%02X";
    std::string values;
    if (m.chip) {
      std::snprintf(part, sizeof part, value_format, unsigned{*m.chip});
      values += std::string("chip ") + part;
    }
    if (m.file) {
      // The value the routine wanted: the file's, or the erased or zeroed state.
      std::snprintf(part, sizeof part, value_format, unsigned{*m.file});
      values += std::string(values.empty() ? "" : ", ") + (words.wanted_from_file ? "file " : "expected ") + part;
    }
    if (!values.empty()) what += ": " + values;
    return what + reason;
  }
  if (!reason.empty()) return what + reason;
  return what + tail;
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
      if (pane != Pane::Info && phase_)
        if (const char* done = words_of(*phase_).done) out_.note(done);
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
      if (!failure_) fail(std::string("failed in ") + (phase_ ? words_of(*phase_).doing : "the routine"));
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
  // With a limit of 11 s set at 5 s on the board's clock, this turns true at 16 s. It fires once,
  // because the limit is cleared; the routine's own failure message then picks up the reason.
  if (limit_ns_ != 0 && platform::clock().now_ns() - limit_from_ >= limit_ns_) {
    reason_ = limit_reason_;
    limit_ns_ = 0;
    return true;
  }
  return false;
}

void BatchFront::memory_error(const char* text) { fail("image memory: " + plain(text)); }
