# The terminal's editing and function keys reach the line editor and the menus as the
# PC keys they stand for: End, Backspace, Home, Del, Ins and Ctrl-End in the offset and
# burn-time fields; F5 and PgUp leave a device menu without a choice.
. "$(dirname "$0")/tmux_lib.bash"

start_tarn
wait_started

# offset(HEX): the field starts as 000000 with the cursor on its first cell.
menu p
press o
wait_for "offset(HEX):"
press End BSpace BSpace        # 0000
type_text "12"                 # 000012
press Home DC                  # 00012
press IC                       # insert mode
type_text "a"                  # a00012
press Enter
wait_for "offset: a00012"

# Opened again, the field shows the value in upper case with six digits at least;
# Ctrl-End blanks it, and an empty offset keeps the value but shows nothing.
press o
wait_for "offset(HEX):A00012"
press C-End Enter
wait_gone "offset(HEX):"
expect_row 16 "║    Tarn device p│    offset:                   │er   Tarn device programmer  ║"
press o
wait_for "offset(HEX):A00012"
press Escape
wait_gone "offset(HEX):"

# Ctrl-End blanks the burn-time field too; the text is kept as typed.
press b
wait_for "time(ms):30"
press C-End
type_text "-5"
press Enter
wait_for "burntime: -5"

# F5 and PgUp end a device menu without a choice; the device stays.
menu d
choose "27CXX"
wait_for "27C256"
press F5
wait_gone "27C256"
press Escape
wait_for "device: 27C64"
menu d
choose "28CXX"
wait_for "28C256"
press PPage
wait_gone "28C256"
press Escape
wait_for "device: 27C64"

# Alt with a digit, Space or Backspace arrives from the terminal as Esc and the key.
# Each is one PC key word, which the bar and the pull-downs ignore: none of them asks
# to quit or closes a menu. In a dialog Alt-1 and Alt-Backspace do nothing and Alt-Space
# is a Space; none of them cancels it.
! pulldown_open || fail "a pull-down is open"
at_bar="$(screen)"
for k in M-1 M-Space M-BSpace M-0 M-Tab M-Enter; do
  press "$k"
  [ "$(screen)" = "$at_bar" ] || fail "$k changed the screen at the bar"
done
menu p
wait_for "Offset"
in_pulldown="$(screen)"
for k in M-1 M-Space M-BSpace; do
  press "$k"
  [ "$(screen)" = "$in_pulldown" ] || fail "$k acted in the pull-down"
done
press o
wait_for "offset(HEX):A00012"
press M-1 M-BSpace
wait_for "offset(HEX):A00012"
press M-Space
wait_for "offset(HEX): A00012"  # insert mode, as left above
press Escape
wait_gone "offset(HEX):"
[ "$(screen)" = "$in_pulldown" ] || fail "the dialog did not leave things as they were"
echo ok
