// The interactive front: the windows, texts, colours, beeps and key waits of the
// screen.
#pragma once
#include "core/front.h"

// A phase's progress window on the screen: its title and text colour.
struct PhaseLook {
  const char* title;
  uint16_t text_colour;
};
PhaseLook phase_look(Phase phase, Look look);

class ScreenFront final : public Front {
 public:
  void phase_open(const PhaseStart& start) override;
  void info_open(InfoPane pane) override;
  void close(Pane pane) override;
  bool is_open(Pane pane) const override;
  void mark() override;
  void say(Pane pane, const Message& message) override;
  uint16_t wait_key(Wait why) override;
  bool esc_pressed() override;
  void beep() override;
  void review_offset() override;
  void status_changed() override;
  void pic_config_changed(PicConfigLayout layout) override;
  void memory_error(const char* text) override;
};

ScreenFront& screen_front();
