# Mouse clicks in a terminal that reports the mouse (xterm SGR reports): a click on a
# bar title pulls its menu down, a click on an item chooses it, the right button leaves
# a menu, and Alt-M switches the mouse off and on again, the terminal's reporting with it.
. "$(dirname "$0")/tmux_lib.bash"

# click COL ROW [BUTTON]: press and release at a 1-based screen cell (0 left, 2 right).
click() {
  local button="${3:-0}"
  press -l $'\e'"[<${button};${1};${2}M"$'\e'"[<${button};${1};${2}m"
}

start_tarn
wait_started

click 21 1                       # "Device"
[[ "$(row 3)" == *"24CXX"* ]] || fail "a click on Device did not pull its menu down"
click 24 4                       # "27CXX"
wait_for "27C256"
click 28 8                       # its fourth item, "27C256"
click 21 1 2                     # right button: the pull-down goes, the bar stays
! pulldown_open || fail "the right button left the pull-down open"
wait_for "device: 27C256"

click 66 1                       # "Options"
wait_for "Testhardware"
click 68 4                       # "lpt2"
press Escape                     # back to the bar with the pull-down closed
wait_for "lpt: lpt2"
# reporting: 1 while the terminal is asked to report mouse buttons.
reporting() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{mouse_standard_flag}'; }
[ "$(reporting)" = 1 ] || fail "the terminal does not report the mouse"
press $'\e' m                    # Alt-M: the mouse is off
[ "$(reporting)" = 0 ] || fail "the mouse is off but the terminal still reports it"
click 10 1                       # "File": ignored now
! pulldown_open || fail "a click acted with the mouse switched off"
press $'\e' m                    # and on again
[ "$(reporting)" = 1 ] || fail "the mouse is on again but the terminal does not report it"
click 10 1
[[ "$(row 3)" == *"Loadfile"* ]] || fail "the mouse did not come back after a second Alt-M"
echo ok
