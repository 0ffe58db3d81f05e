// A front for routine tests that passes every call on to the front in use (the screen
// of the Rig) and records it with the board time it came at, so that a test sees when
// a routine reached the person. It can also charge board time for each call: a real
// terminal takes time to draw and to answer a key check, and a routine that talks to
// the person where the chip allows no pause then fails at the simulated chip too.
//
//   RoutineRig rig;
//   FrontLog log(rig.board, 2 * sim::kMs);   // set for this scope, 2 ms a call
//   at29_program();
//   for (const FrontLog::Call& c : log.calls) ...
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/front.h"
#include "screen/screen_front.h"
#include "screen/windows.h"
#include "sim/board.h"

class FrontLog : public Front {
 public:
  enum class Kind : uint8_t { Phase, Info, Close, Mark, Say, WaitKey, EscCheck, Beep, Offset, Status, Config, Memory };
  struct Call {
    Kind kind;
    sim::Time at;        // board time when the call came (before any charge)
    std::string text{};  // what a Say or a phase showed
    Message message{Said::Progress, nullptr};  // the Say's message (text points into `text`)
    uint8_t window_attr = 0;  // a phase's: the text colours of the window the screen opened
  };

  FrontLog(sim::Board& board, uint64_t charge_ns = 0)
      : board_(board), charge_ns_(charge_ns), inner_(set_front(*this)) {}
  ~FrontLog() override { set_front(inner_); }
  FrontLog(const FrontLog&) = delete;
  FrontLog& operator=(const FrontLog&) = delete;

  std::vector<Call> calls;

  // The Say calls of a kind, in order.
  std::vector<Call> said(Said kind) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.kind == Kind::Say && c.message.kind == kind) out.push_back(c);
    return out;
  }

  void phase_open(const PhaseStart& start) override {
    const size_t at = calls.size();
    log(Kind::Phase, phase_look(start.phase, start.look).title);
    inner_.phase_open(start);
    // What the screen beneath opened: its title and text colours.
    if (progress_window.is_open && progress_window.title) {
      calls[at].text = progress_window.title;
      calls[at].window_attr = progress_window.text_attr;
    }
  }
  void info_open(InfoPane pane) override {
    log(Kind::Info);
    inner_.info_open(pane);
  }
  void close(Pane pane) override {
    log(Kind::Close);
    inner_.close(pane);
  }
  bool is_open(Pane pane) const override { return inner_.is_open(pane); }
  void mark() override {
    log(Kind::Mark);
    inner_.mark();
  }
  void say(Pane pane, const Message& message) override {
    Call& c = log(Kind::Say, message.text ? message.text : "");
    c.message = message;
    c.message.text = nullptr;  // the copy in c.text stays; the pointer would not
    inner_.say(pane, message);
  }
  uint16_t wait_key(Wait why) override {
    log(Kind::WaitKey);
    return inner_.wait_key(why);
  }
  bool esc_pressed() override {
    log(Kind::EscCheck);
    return inner_.esc_pressed();
  }
  void beep() override {
    log(Kind::Beep);
    inner_.beep();
  }
  void review_offset() override {
    log(Kind::Offset);
    inner_.review_offset();
  }
  void status_changed() override {
    log(Kind::Status);
    inner_.status_changed();
  }
  void pic_config_changed(PicConfigLayout layout) override {
    log(Kind::Config);
    inner_.pic_config_changed(layout);
  }
  void memory_error(const char* text) override {
    log(Kind::Memory, text);
    inner_.memory_error(text);
  }

 private:
  Call& log(Kind kind, std::string text = {}) {
    calls.push_back(Call{kind, board_.now(), std::move(text)});
    if (charge_ns_) board_.advance(charge_ns_);
    return calls.back();
  }

  sim::Board& board_;
  uint64_t charge_ns_;
  Front& inner_;
};
