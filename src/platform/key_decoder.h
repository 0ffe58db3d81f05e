// Terminal input to PC key words. ncurses hands over characters and the key codes of
// the sequences it knows; what it leaves is taken apart here: escape sequences of keys
// it does not know, and Esc with a key right after it, the way terminals send Alt.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// One input event as wget_wch gives it: a key code (KEY_CODE_YES) or a character.
struct TermEvent {
  bool code = false;
  uint32_t value = 0;
};

// The key code bound to the Ctrl-End sequences the terminal description lacks.
extern const int kCtrlEndKey;
// The key code bound to the sequences of Ctrl-Z of extended key reports.
extern const int kSuspendKey;

// An escape sequence some terminal sends for a key, and the key code it is bound to.
struct KeySequence {
  const char* sequence;
  int code;
};

// The sequences bound on every terminal besides those its description names. First the
// Ctrl-End sequences of xterm- and rxvt-like terminals (code kCtrlEndKey), then the
// xterm, VT220 and rxvt forms of Home, End, the editing keys, the arrows and F1 to F12,
// on which terminals disagree: bound as well, a key never arrives as a lone Esc that
// would cancel a dialog.
std::span<const KeySequence> terminal_sequences();

// The PC key word of a key code: the function keys, the editing and cursor keys, and
// Ctrl-End for any of ctrl_end_codes. 0 for a code that is no key (resize, mouse).
uint16_t key_of_code(int code, std::span<const int> ctrl_end_codes);

class KeyDecoder {
 public:
  virtual ~KeyDecoder() = default;
  // Decodes one event, reading the rest of an escape sequence through next_now.
  void take(TermEvent e);

  // Key codes that mean Ctrl-End on this terminal (kCtrlEndKey always among them).
  std::vector<int> ctrl_end_codes{kCtrlEndKey};

 protected:
  virtual bool next_now(TermEvent& e) = 0;  // an event already there; never waits
  virtual void emit(uint16_t key) = 0;
  virtual void other_code(int) {}  // codes that are no key: resize, mouse
  // Ctrl-Z, as a character or a sequence: the terminal is raw (Ctrl-C is a key), so
  // the stop it means is made here; it gives no key.
  virtual void suspend_key() {}

 private:
  void take_escape();
  void take_sequence(uint32_t introducer);
};

}  // namespace platform
