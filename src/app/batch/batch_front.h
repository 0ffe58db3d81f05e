// The front of the batch mode: what the routines tell the person goes to standard
// error as progress and messages, and their key waits are answered without a key.
//
// - A phase becomes a progress bar or line (ProgressPrinter).
// - A failure (a Failure message, then its key wait) is noted and printed, naming the
//   address with the chip's and the file's values where the routine gives them; the
//   key wait is answered with Esc, so that the routine ends its own way (its socket
//   off). From then on the command is over: the abort checks say Esc, and a routine
//   that would open a new phase (an erase after its failed zero pass) throws BatchStop.
// - A wait after success goes on (Enter).
// - Waits that have no end of their own get one: a 29F byte still wrong after the
//   routine's 300 us of re-reads gives up (Esc); a wait on the chip with a time limit
//   set (the 29F erase poll) takes Esc once the limit has passed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/batch/failure.h"
#include "app/batch/progress.h"
#include "core/front.h"

// Thrown when a routine goes on to a new phase after its failure was taken.
struct BatchStop {};

class BatchFront final : public Front {
 public:
  explicit BatchFront(ProgressPrinter& out) : out_(out) {}

  // What went wrong, or nullopt.
  bool failed() const { return failure_.has_value(); }
  const std::string& failure() const { return *failure_; }
  // The failure with its parts (what, address, values), for the result.
  const FailureDetail& failure_detail() const { return detail_; }
  // The codes of the last ID read a routine reported.
  std::optional<Message> id_result() const { return id_result_; }
  // From now on a wait on the chip (esc_pressed) gives up once `ns` of the board's
  // clock have passed, and the failure then says `reason`; 0 = no limit.
  void set_time_limit(uint64_t ns, std::string reason);
  // For the command's own checks: a failure as the routines report theirs.
  void fail(const std::string& message);
  void fail(const FailureDetail& detail);  // the message with its parts

  void phase_open(const PhaseStart& start) override;
  void info_open(InfoPane pane) override;
  void close(Pane pane) override;
  bool is_open(Pane pane) const override;
  void mark() override;
  void say(Pane pane, const Message& message) override;
  uint16_t wait_key(Wait why) override;
  bool esc_pressed() override;
  void beep() override {}
  void review_offset() override {}  // the offset came with the command
  void status_changed() override {}
  void pic_config_changed(PicConfigLayout) override {}
  void memory_error(const char* text) override;

 private:
  std::string failure_text(const Message& m, FailureDetail& detail) const;

  ProgressPrinter& out_;
  std::optional<std::string> failure_;
  FailureDetail detail_;
  std::optional<Message> id_result_;
  std::string reason_;  // why a wait gave up, for the failure message that follows
  bool progress_open_ = false, info_open_ = false;
  std::optional<Phase> phase_;  // the phase opened last
  uint32_t interval_ = 1;  // units a mark stands for
  uint32_t marks_ = 0;
  uint64_t limit_ns_ = 0, limit_from_ = 0;
  std::string limit_reason_;
};
