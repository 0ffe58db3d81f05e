// The terminal presenter: shows the console cell array on a terminal through ncursesw
// and turns the terminal's keys and mouse releases into PC key words and button counts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Takes over the terminal and makes the terminal presenter the presenter in use.
// False, with a message for the user in error, when there is no usable terminal or it
// is smaller than 80 x 25; the terminal is then left as it was.
bool ncurses_start(std::string& error);

// Gives the terminal back (screen, modes, mouse reporting) and puts the default
// presenter back in use. Safe to call when not started and more than once.
void ncurses_stop();

// For signal handlers: leaves the full-screen mode so that the shell gets a usable
// terminal. It calls endwin, which is not async-signal-safe by the letter but only
// writes the terminal's reset strings and restores the saved tty modes; the caller
// is expected to end the process right after.
void terminal_emergency_restore();

// A stop of the process: the terminal is given back as at the end, and taken again
// (screen redrawn) when the process continues. Nothing happens when not started.
void terminal_suspend();
void terminal_resume();

// The message shown for a terminal of cols x rows characters.
std::string terminal_size_message(int cols, int rows);
// Text broken into lines of at most width columns at its blanks; a word longer than a
// line is cut.
std::vector<std::string> wrap_words(const std::string& text, int width);

// How a cell attribute shows on a terminal without colour. Light backgrounds (cyan,
// red, magenta, brown, grey) are reverse video, dark ones (black, blue, green) normal,
// so that the highlighted item (on blue) stands out of a pull-down (on magenta) and the
// selected bar title (on red) out of the bar (on blue); bright foregrounds are bold,
// and the bright colours the hot-key letters use (blue, green, cyan, red, magenta)
// are also underlined.
struct MonoStyle {
  bool reverse = false, bold = false, underline = false, blink = false;
  bool operator==(const MonoStyle&) const = default;
};
MonoStyle mono_style(uint8_t attr);

}  // namespace platform
