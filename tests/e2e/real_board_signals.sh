# The real-board path without hardware: Tarn on --port=parport with a preloaded stand-in
# for the ppdev driver that logs every register write. Each signal that ends a process
# by default, sent while a 28F erase has Vcc and Vpp on, must leave the board in its
# idle state (last control write 0x09, address register shifted to 0), the terminal
# restored and the exit status 128 + N; the signals that end the program in normal
# context also leave a trace that ends with the socket unpowered. A stop during the
# erase is held back until the socket is off.
. "$(dirname "$0")/tmux_lib.bash"

: "${TARN_BUILD:?TARN_BUILD must name the build directory}"
SHIM="$TARN_BUILD/test_tools/libfake_ppdev.so"
JOBRUN="$TARN_BUILD/test_tools/jobrun"
[ -f "$SHIM" ] && [ -x "$JOBRUN" ] || fail "test tools not built in $TARN_BUILD/test_tools"
LOG="$E2E_DIR/ppdev.log"
REAL_TARN="$TARN"
: > "$E2E_DIR/parport0"

# TARN becomes a wrapper: the shim preloaded, no core files; with JOB=1 Tarn runs as a
# job of its own (see jobrun), its process id in $E2E_DIR/pid.
cat > "$E2E_DIR/tarn" <<WRAP
#!/bin/sh
ulimit -c 0
export LD_PRELOAD='$SHIM' FAKE_PPDEV_LOG='$LOG'
# A sanitizer build wants its runtime first among the libraries; the shim comes first.
export ASAN_OPTIONS="\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}verify_asan_link_order=0"
if [ "\${JOB:-0}" = 1 ]; then exec '$JOBRUN' '$E2E_DIR/pid' '$REAL_TARN' "\$@"; fi
exec '$REAL_TARN' "\$@"
WRAP
chmod +x "$E2E_DIR/tarn"
TARN="$E2E_DIR/tarn"

log_lines() { tr -d '\0' < "$LOG"; }
# A control value that powers the socket: vcc_on (bit 2) set or vpp_off (bit 0) clear.
powering() { (( (0x$1 & 4) != 0 || (0x$1 & 1) == 0 )); }
# Vcc on with Vpp applied: the erase is under way.
vpp_on() { local l; l="$(log_lines)"; grep -qE '^C0[46CE]$' <<<"$l"; }

wait_vpp_on() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until vpp_on; do
    [ $SECONDS -lt $deadline ] || fail "the erase never switched Vpp on"
    sleep 0.02
  done
}

# Starts Tarn on the fake port (start_board), selects the 28F64 and starts its erase.
start_erase() {
  start_board
  select_device 28FXX 28F64 28F64
  menu a
  keys 8
  wait_vpp_on
  [ -n "$E2E_PID" ] || E2E_PID="$(tarn_pid)"
}

start_board() {
  rm -f "$E2E_DIR/status" "$E2E_DIR/stty_after" "$E2E_DIR/trace.vcd" "$E2E_DIR/pid"
  E2E_PID=""
  start_tarn --port=parport --lpt1="$E2E_DIR/parport0" --trace=trace.vcd
  wait_started
  if [ "${JOB:-0}" = 1 ]; then
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ -s "$E2E_DIR/pid" ]; do [ $SECONDS -lt $deadline ] || fail "no job pid"; sleep 0.02; done
    E2E_PID="$(cat "$E2E_DIR/pid")"
  fi
}

# The log ends in the idle state: control 09, data 04, then 19 rising edges of line_d0
# with line_d1 low (the address register shifted to 0); from the first idle control
# write after the erase began, and at or after log line FROM (the signal was sent
# there: the routine may have switched off and on again before it), nothing powered
# the socket again.
expect_board_idle() {
  local what="$1" from="${2:-0}" lines last_c after
  mapfile -t lines < <(log_lines)
  last_c=""
  for ((i = ${#lines[@]} - 1; i >= 0; i--)); do
    if [[ "${lines[i]}" == C* ]]; then last_c=$i; break; fi
  done
  [ -n "$last_c" ] || fail "$what: no control write logged"
  [ "${lines[last_c]}" = C09 ] || fail "$what: last control write is ${lines[last_c]}"
  after="$(printf '%s\n' "${lines[@]:last_c + 1}" | tr '\n' ' ')"
  [ "$after" = "D04 $(printf 'D05 D04 %.0s' $(seq 19))" ] ||
    fail "$what: after the last control write: $after"
  local seen_vpp=0 off=0 line
  for ((i = 0; i < ${#lines[@]}; i++)); do
    line=${lines[i]}
    [[ "$line" == C* ]] || continue
    if [ $seen_vpp = 0 ]; then [[ "$line" =~ ^C0[46CE]$ ]] && seen_vpp=1; continue; fi
    if [ $off = 0 ]; then [ "$line" = C09 ] && [ "$i" -ge "$from" ] && off=1; continue; fi
    ! powering "${line#C}" || fail "$what: socket powered again ($line) after the power-off"
  done
  [ $off = 1 ] || fail "$what: the socket was never switched off"
}

# The last values of vcc_on and vpp_off in the trace: unpowered.
expect_trace_unpowered() {
  local what="$1" ends
  ends="$(awk '
    $1 == "$var" { name[$4] = $5 }
    /^[01][^ ]$/ { v = substr($0, 1, 1); id = substr($0, 2); last[name[id]] = v }
    END { print last["vcc_on"] last["vpp_off"] }' "$E2E_DIR/trace.vcd")"
  [ "$ends" = 01 ] || fail "$what: trace ends with vcc_on, vpp_off = $ends"
}

# Signals that end the program in normal context, and those that end it at once.
unwinding=(HUP INT QUIT TERM PIPE ALRM USR1 USR2 PROF VTALRM XCPU XFSZ IO PWR STKFLT
           RTMIN RTMIN+5 RTMAX-3 RTMAX)
immediate=(SEGV BUS FPE ILL ABRT TRAP SYS)

for signal in "${unwinding[@]}" "${immediate[@]}"; do
  start_erase
  sent_at="$(log_lines | wc -l)"
  kill -s "$signal" "$E2E_PID"
  status="$(wait_exit)"
  number="$(kill -l "$signal")"
  [ "$status" = $((128 + number)) ] || fail "SIG$signal gave exit status $status"
  expect_terminal_restored
  expect_board_idle "SIG$signal" "$sent_at"
  if [[ " ${unwinding[*]} " == *" $signal "* ]]; then expect_trace_unpowered "SIG$signal"; fi
  grep -q "running without" "$E2E_DIR/stderr" || fail "no real-time note"
  ! grep -q "tarn: tarn:" "$E2E_DIR/stderr" || fail "doubled prefix on stderr"
  e2e_tmux kill-session -t "$E2E_SESSION"
done

# A stop during the erase waits for the socket to go off. With the fake chip the erase
# never completes: it gives up after its last pulse, switches the socket off and shows
# its error with a key wait. Tarn runs as a job of its own here, so that the stop is
# not dropped as it would be for an orphaned process group.
state() { read -r _ _ s _ < "/proc/$E2E_PID/stat"; echo "$s"; }
last_control() { log_lines | grep '^C' | tail -n 1; }
for signal in TSTP TTIN TTOU; do
  JOB=1 start_erase
  kill -s "$signal" "$E2E_PID"
  for _ in $(seq 10); do
    [ "$(state)" != T ] || fail "SIG$signal stopped Tarn with the socket at $(last_control)"
    sleep 0.05
  done
  powering "$(last_control | cut -c2-)" || fail "the erase ended before the test could see it"
  deadline=$((SECONDS + 30))
  until [ "$(state)" = T ]; do
    [ $SECONDS -lt $deadline ] || fail "SIG$signal never stopped Tarn"
    sleep 0.05
  done
  stopped_at="$(last_control)"
  ! powering "${stopped_at#C}" || fail "stopped by SIG$signal with the socket at $stopped_at"
  before="$(log_lines | wc -l)"
  sleep 0.3
  [ "$(log_lines | wc -l)" = "$before" ] || fail "the port was written while stopped"
  kill -s CONT "$E2E_PID"
  wait_for "error"
  press Space
  kill -s TERM "$E2E_PID"
  [ "$(wait_exit)" = 143 ] || fail "SIGTERM after the stop gave $(cat "$E2E_DIR/status")"
  expect_terminal_restored
  expect_board_idle "SIGTERM after SIG$signal"
  e2e_tmux kill-session -t "$E2E_SESSION"
done

# At the menu the socket is off: a stop is taken at once, and the screen comes back.
JOB=1 start_board
kill -s TSTP "$E2E_PID"
deadline=$((SECONDS + 3))
until [ "$(state)" = T ]; do
  [ $SECONDS -lt $deadline ] || fail "SIGTSTP at the menu did not stop Tarn"
  sleep 0.02
done
kill -s CONT "$E2E_PID"
wait_for "DIPswitch Settings"
kill -s INT "$E2E_PID"
[ "$(wait_exit)" = 130 ] || fail "SIGINT after the stop gave $(cat "$E2E_DIR/status")"
expect_terminal_restored
echo ok
