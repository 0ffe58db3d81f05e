# Terminals other than a colour xterm: one that cannot move the cursor is refused at
# start; on one without colour the highlighted menu item, the selected bar title and
# the hot-key letters still stand out; below 80 x 25 the message breaks between words.
. "$(dirname "$0")/tmux_lib.bash"

# restart: a new pane for the next case.
restart() {
  e2e_tmux kill-server 2>/dev/null || true
  rm -f "$E2E_DIR/status" "$E2E_DIR/stderr"
  E2E_PID=""
}

# --- a dumb terminal ---
E2E_TERM=dumb start_tarn
[ "$(wait_exit)" = 1 ] || fail "a dumb terminal was not refused with status 1"
grep -q "cannot move the cursor" "$E2E_DIR/stderr" || fail "no message: $(cat "$E2E_DIR/stderr")"
restart

# --- a terminal without colour ---
# looks ROW: the row with its attributes as the terminal shows them.
looks() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION" | sed -n "${1}p"; }
E2E_TERM=vt100 start_tarn
wait_started
press f
wait_for "Loadfile"
bar_on_file="$(looks 1)" first_on="$(looks 3)" second_off="$(looks 4)"
press Down
[ "$(looks 3)" != "$first_on" ] || fail "the highlight on Loadfile looks like any item"
[ "$(looks 4)" != "$second_off" ] || fail "the highlight on LoadBin looks like any item"
grep -qE $'\e''\[([0-9]+;)*4(;[0-9]+)*m[DPAO]' <<< "$bar_on_file" ||
  fail "the hot-key letters of the bar are not underlined"
grep -qE $'\e''\[([0-9]+;)*4(;[0-9]+)*mH' <<< "$(looks 5)" ||
  fail "the hot-key letter of LoadHexIN is not underlined"
press Right
wait_for "AT29Cxxx"
[ "$(looks 1)" != "$bar_on_file" ] || fail "the selected bar title looks like the others"
restart

# --- a terminal that becomes too small ---
start_tarn
wait_started
e2e_tmux resize-window -t "$E2E_SESSION" -x 30 -y 10
wait_for "Tarn needs"
message="$(screen | sed 's/[[:space:]]*$//' | sed '/^$/d')"
joined="$(tr '\n' ' ' <<< "$message" | sed 's/ $//')"
[ "$joined" = "Tarn needs a terminal of at least 80 x 25 characters (this one is 30 x 10)." ] ||
  fail "the message reads '$joined'"
while read -r line; do
  [ "${#line}" -le 30 ] || fail "a line is wider than the terminal: '$line'"
done <<< "$message"
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
wait_started
restart

# --- NO_COLOR on a colour terminal: the attributes of a terminal without colour ---
# colours ROW...: whether any of the rows has a colour set (not the default's).
colours() {
  local r rows=""
  for r in "$@"; do rows+="$(looks "$r")"$'\n'; done
  grep -qE $'\e''\[([0-9]+;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9]+)*m' <<<"$rows"
}
start_tarn
wait_started
colours 1 2 3 12 24 || fail "the colour terminal shows no colour: $(looks 1)"
restart
for value in 1 ""; do
  export NO_COLOR=$value
  start_tarn
  wait_started
  ! colours 1 2 3 12 24 || fail "NO_COLOR='$value' and still colours: $(looks 1)"
  press f
  wait_for "Loadfile"
  grep -qE $'\e''\[([0-9]+;)*4(;[0-9]+)*m[DPAO]' <<< "$(looks 1)" ||
    fail "NO_COLOR: the hot-key letters of the bar are not underlined"
  restart
done
unset NO_COLOR
echo ok
