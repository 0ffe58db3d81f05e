# Ctrl-Z typed in the interactive program stops it as the terminal's own Ctrl-Z stops a
# job. Tarn runs from an interactive shell in the pane, so that job control exists: the
# shell reports the stop and gives its prompt back on a terminal in line mode, and fg
# brings Tarn's screen back. Ctrl-C stays a key; Ctrl-Z is no answer at the quit box;
# during a read on the real-board path (the ppdev stand-in logs every register write)
# the stop waits until the socket is unpowered.
. "$(dirname "$0")/tmux_lib.bash"

: "${TARN_BUILD:?TARN_BUILD must name the build directory}"
SHIM="$TARN_BUILD/test_tools/libfake_ppdev.so"
[ -f "$SHIM" ] || fail "test tools not built in $TARN_BUILD/test_tools"
E2E_TIMEOUT=30
# The log of a 27C040 read is some 200 MB: on a memory file system.
LOG="$(mktemp /dev/shm/tarn-ctrlz-XXXXXX)"
trap 'rm -f "$LOG"; e2e_cleanup' EXIT
: > "$E2E_DIR/parport0"

# The shell starts Tarn through these: its process id lands in $E2E_DIR/pid and exec
# keeps it. tarn-board puts the ppdev stand-in under it.
cat > "$E2E_DIR/tarn" <<WRAP
#!/bin/sh
echo \$\$ > '$E2E_DIR/pid'
exec '$TARN' "\$@"
WRAP
cat > "$E2E_DIR/tarn-board" <<WRAP
#!/bin/sh
ulimit -c 0
export LD_PRELOAD='$SHIM' FAKE_PPDEV_LOG='$LOG' FAKE_PPDEV_READ=5A
# A sanitizer build wants its runtime first among the libraries; the stand-in comes first.
export ASAN_OPTIONS="\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}verify_asan_link_order=0"
echo \$\$ > '$E2E_DIR/pid'
exec '$TARN' "\$@"
WRAP
chmod +x "$E2E_DIR/tarn" "$E2E_DIR/tarn-board"

PROMPT='ctrlz-sh$'
start_shell() {
  e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 -c "$E2E_DIR" \
    "env TERM=xterm-256color LANG=C.UTF-8 HISTFILE=/dev/null PS1='$PROMPT ' bash --norc --noprofile -i"
  wait_prompt
}
# The shell waits for a command: its prompt is the last line of the screen.
at_prompt() {
  local s
  s="$(screen | sed 's/[[:space:]]*$//' | grep -v '^$' | tail -n 1)"
  [ "$s" = "$PROMPT" ]
}
wait_prompt() {
  wait_until "$E2E_TIMEOUT" "the shell's prompt never came back" at_prompt
}
# shell LINE: a command line typed into the shell.
shell() { keys -l "$1"; keys Enter; }
# shell_says LINE TEXT: the shell runs LINE and shows TEXT; TEXT is not in the line.
shell_says() { shell "$1"; wait_for "$2"; wait_prompt; }

# run LINE: Tarn started from the shell by the command line LINE (through one of the
# wrappers); E2E_PID is its process id.
run() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  rm -f "$E2E_DIR/pid"
  shell "clear; $1"
  until [ -s "$E2E_DIR/pid" ]; do [ $SECONDS -lt $deadline ] || fail "no pid"; sleep 0.02; done
  E2E_PID="$(cat "$E2E_DIR/pid")"
  wait_started
}

state() { local s; read -r _ _ s _ < "/proc/$E2E_PID/stat" && echo "$s"; }
wait_state() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [ "$(state)" = "$1" ]; do
    [ $SECONDS -lt $deadline ] || fail "tarn never reached state $1 (it is $(state))"
    sleep 0.02
  done
}
# How often the pane shows "Stopped" (the shell's job report; the shell's screen
# keeps those of earlier stops).
stops_shown() { screen | grep -c 'Stopped' || true; }

# suspend: Ctrl-Z, then expect_stopped.
suspend() {
  local before
  before="$(stops_shown)"
  keys C-z
  expect_stopped "$before"
}
# expect_stopped BEFORE: the process is stopped, the shell says so (the pane showed
# BEFORE reports before), the terminal is in line mode and the shell takes commands.
expect_stopped() {
  local before="$1"
  wait_state T
  stop_reported() { [ "$(stops_shown)" -gt "$before" ]; }
  wait_until "$E2E_TIMEOUT" "the shell never reported the stop" stop_reported
  wait_prompt
  ! shows -F "DIPswitch Settings" || fail "Tarn's screen stays up while it is stopped"
  shell_says "stty -a > stty_stopped; echo shell-\$((6 * 7))" "shell-42"
  grep -qE '(^| )icanon( |$)' "$E2E_DIR/stty_stopped" || fail "stopped with the terminal without icanon"
  grep -qE '(^| )echo( |$)' "$E2E_DIR/stty_stopped" || fail "stopped with the terminal without echo"
  [ "$(state)" = T ] || fail "tarn went on while the shell ran a command"
}
# resume TEXT: fg, and Tarn's screen comes back with TEXT on it.
resume() {
  shell fg
  wait_for "$1"
  wait_for "DIPswitch Settings"
  [[ "$(row 1)" == *"File       Device       Progsettings       Action"* ]] ||
    fail "the menu bar was not redrawn: $(row 1)"
}
# Esc at the bar (a pull-down left open closed first), then any key but N quits.
quit() {
  ! pulldown_open || press Escape
  keys Escape
  wait_for "really Quit? ->N/n"
  keys x
}
# The shell's $? after Tarn ended.
expect_status() {
  wait_prompt
  shell_says "echo status=\$?." "status=$1."
}

# --- At the bar: Ctrl-C is a key, Ctrl-Z stops, fg redraws ---------------------------
start_shell
run "./tarn 2>stderr"
press C-c
[ "$(state)" = S ] || fail "Ctrl-C at the bar: tarn is in state $(state)"
shows -F "DIPswitch Settings" || fail "Ctrl-C at the bar left Tarn's screen"
suspend
resume "device: 27C64"
press C-c
shows -F "DIPswitch Settings" || fail "Ctrl-C after fg left Tarn's screen"

# --- At the quit box: Ctrl-Z and fg leave the box open, waiting for its answer --------
keys Escape
wait_for "really Quit? ->N/n"
suspend
resume "really Quit? ->N/n"
wait_idle
[ -d "/proc/$E2E_PID" ] || fail "Ctrl-Z answered the quit box"
shows -F "really Quit? ->N/n" || fail "the quit box closed after fg"
press n
wait_gone "really Quit?"
quit
expect_status 0

# --- Under a parent that waits for it (a wrapper script, make run): the whole job stops,
# and the shell gets its terminal back ---------------------------------------------------
run "sh -c './tarn 2>stderr; echo parent-\$((6 * 7))'"
suspend
resume "device: 27C64"
quit
wait_for "parent-42"
expect_status 0

# --- During a read on the real-board path: the stop waits for the socket to go off -----
# The log is written through a shared mapping, in chunks that end in NUL bytes: its
# last lines are in its last few chunks.
log_tail() { tail -c 9000000 "$LOG" | tr -d '\0' | tail -n "$1"; }
last_of() { log_tail 400 | grep "^$1" | tail -n 1; }
# A control value that powers the socket: vcc_on (bit 2) set or vpp_off (bit 0) clear.
powering() { (( (0x$1 & 4) != 0 || (0x$1 & 1) == 0 )); }
log_size() { tr -d '\0' < "$LOG" | wc -l; }

run "./tarn-board --port=parport --lpt1=parport0 2>stderr"
select_device 27CXX 27C040 27C040
menu a
keys r
wait_for "reading chip"
powering "$(last_of C | cut -c2-)" || fail "the read does not power the socket: $(last_of C)"
before="$(stops_shown)"
keys C-z
E2E_TIMEOUT=240 wait_state T
[ "$(last_of C)" = C09 ] || fail "stopped during the read with the board at $(last_of C)"
[ "$(last_of D)" = D04 ] || fail "stopped during the read with the data at $(last_of D)"
stopped_at="$(log_size)"
expect_stopped "$before"
[ "$(log_size)" = "$stopped_at" ] || fail "the port was written while stopped"
resume "buffer: Chip Dump"
wait_idle
expect_done
[ "$(last_of C)" = C09 ] || fail "after fg the board is at $(last_of C)"
! log_tail $(( $(log_size) - stopped_at )) | grep '^C' | grep -qv '^C09$' ||
  fail "the socket was driven again after the stop"
# The read went on to its end: the whole chip is in the buffer.
save_file s dump
[ "$(od -An -v -tx1 "$E2E_DIR/dump.bin" | tr -s ' \n' '\n' | grep -v '^$' | sort | uniq -c |
  awk '{ print $1, $2 }')" = "524288 5a" ] || fail "the buffer does not hold the whole chip"
quit
expect_status 0

# --- A trace that cannot be written: the reason on the restored terminal, the status
# as the interactive program gives it ----------------------------------------------------
run "./tarn --trace=/dev/full"
act r
expect_done
quit
wait_for "tarn: cannot write the trace file /dev/full: No space left on device"
expect_status 0

echo ok
