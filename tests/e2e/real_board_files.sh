# Files and descriptors on the real-board path, through the ppdev stand-in: with
# standard input, output and error closed, no byte of the program's output reaches the
# port's file (a write(2) on a real ppdev file drives the data lines and pulses pin 1);
# File/Exit with tarnset.dat a FIFO nobody reads does not wait, and the socket stays
# off while the settings are written.
. "$(dirname "$0")/batch_lib.bash"
. "$(dirname "$0")/fake_board.bash"
log_lines() { tr -d '\0' < "$LOG"; }
last_control() { log_lines | grep '^C' | tail -n 1; }
# A control value that powers the socket: vcc_on (bit 2) set or vpp_off (bit 0) clear.
powering() { (( (0x$1 & 4) != 0 || (0x$1 & 1) == 0 )); }
powered_writes() { log_lines | grep -c '^C' | tr -d ' '; }

# descriptors | command | status
# A read to a file ends 2 with standard output closed: its result line (the sums) is
# a result that cannot be written.
while IFS='|' read -r closed command want; do
  [ -n "$closed" ] || continue
  rm -f "$LOG" out.bin trace.vcd
  status=0
  # shellcheck disable=SC2086
  eval "board '$TARN' --port=parport --lpt1=parport0 --yes $command $closed" || status=$?
  [ "$status" = "$want" ] || fail "$command with $closed ended with $status, not $want"
  [ ! -s parport0 ] || fail "$command with $closed wrote $(stat -c %s parport0) bytes to the port's file"
  if log_lines | grep -q "^C"; then [ "$(last_control)" = C09 ] || fail "$command with $closed left the board at $(last_control)"; fi
done <<'ROWS'
<&- >&- 2>&-|blank 27c64|0
>&- 2>&-|read 27c64 out.bin|2
<&- 2>&-|--trace=trace.vcd blank 27c64|0
>&- 2>&-|read 27c64 -|2
>&- 2>err|--trace=trace.vcd read 27c64 -|2
2>&-|read 27c64 -  >/dev/null|0
ROWS
# A read to a closed standard output fails before the chip is read: the board is never
# driven.
rm -f "$LOG"
status=0; board "$TARN" --port=parport --lpt1=parport0 --yes read 27c64 - >&- 2>err || status=$?
[ "$status" = 2 ] || fail "read to a closed standard output ended with $status"
grep -qF "closed when Tarn started" err || fail "no reason: $(cat err)"
! log_lines | grep -q '^C0[4-7C-F]$' || fail "the chip was powered for a read that cannot be saved"

# File/Exit with tarnset.dat a FIFO nobody reads: refused at once, its message shown,
# the socket off during the write and after.
mkfifo tarnset.dat
rm -f "$LOG"
cat > "$E2E_DIR/tarn_board" <<WRAP
#!/bin/sh
export LD_PRELOAD='$SHIM' FAKE_PPDEV_LOG='$LOG'
export ASAN_OPTIONS="\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}verify_asan_link_order=0"
exec '$TARN' "\$@"
WRAP
chmod +x "$E2E_DIR/tarn_board"
TARN="$E2E_DIR/tarn_board" start_tarn --port=parport --lpt1="$E2E_DIR/parport0"
wait_started
keys f
wait_for "SavebufheX"
keys e
wait_for "unable to open file tarnset.dat"
c="$(last_control)"; ! powering "${c#C}" || fail "the socket is powered ($c) while tarnset.dat is written"
[ "$(wait_exit)" = 0 ] || fail "File/Exit with tarnset.dat a FIFO"
[ -p tarnset.dat ] || fail "the FIFO was replaced"
c="$(last_control)"; ! powering "${c#C}" || fail "the board was left powered ($c)"
[ ! -s parport0 ] || fail "the program wrote to the port's file"
echo ok
