# The batch mode on a real board, without hardware: the ppdev stand-in of the
# real-board tests preloaded. Before the first chip action the DIP switches for the
# device are printed and, on a terminal, Tarn waits for Enter (--yes does not); the
# board check runs; the command ends with the board in its idle state.
. "$(dirname "$0")/batch_lib.bash"
: "${TARN_BUILD:?TARN_BUILD must name the build directory}"
SHIM="$TARN_BUILD/test_tools/libfake_ppdev.so"
[ -f "$SHIM" ] || fail "test tools not built in $TARN_BUILD/test_tools"
LOG="$E2E_DIR/ppdev.log"
cd "$E2E_DIR"
: > parport0
board() { LD_PRELOAD="$SHIM" FAKE_PPDEV_LOG="$LOG" FAKE_PPDEV_READ=FF \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$@"; }
last_control() { tr -d '\0' < "$LOG" | grep '^C' | tail -n 1; }
powered_writes() { tr -d '\0' < "$LOG" | grep -cE '^C0[4-7C-F]$' || true; }

# Not a terminal: the switches, no wait, the board check, the command; idle at the end.
status=0
board "$TARN" --port=parport --lpt1=parport0 blank 27c256 </dev/null >out 2>err || status=$?
[ "$status" = 0 ] || fail "blank on the fake board ended with $status: $(cat err)"
err_has "DIP switches for the 27C256 (U up, D down): UUDDUUDUUDUD"
err_has "  down          #  #        #        #     #"
! grep -qF "press Enter" err || fail "waited for Enter without a terminal"
[ "$(last_control)" = C09 ] || fail "the board was left at $(last_control)"

# On a terminal: the board is brought to its idle state (the socket off) and stays so
# until Enter.
rm -f "$LOG"
cat > run.sh <<SCRIPT
cd '$E2E_DIR'
export ASAN_OPTIONS="\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}verify_asan_link_order=0"
LD_PRELOAD='$SHIM' FAKE_PPDEV_LOG='$LOG' FAKE_PPDEV_READ=FF '$TARN' --port=parport --lpt1=parport0 blank 27c64
echo "ended with \$?"
sleep 60
SCRIPT
e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 100 -y 20 "sh run.sh"
wait_for "press Enter"
wait_for "DIP switches for the 27C64"
sleep 0.3
[ "$(last_control)" = C09 ] || fail "the socket is at $(last_control) during the wait"
before="$(powered_writes)"
sleep 0.3
[ "$(powered_writes)" = "$before" ] || fail "the board was driven before Enter"
keys Enter
wait_for "ended with 0"
[ "$(powered_writes)" -gt "$before" ] || fail "the board was never driven after Enter"
[ "$(last_control)" = C09 ] || fail "the board was left at $(last_control)"
e2e_tmux kill-session -t "$E2E_SESSION"

# --yes: no wait on a terminal either.
sed -i 's/ blank 27c64/ --yes blank 27c64/' run.sh
e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 100 -y 20 "sh run.sh"
wait_for "ended with 0"
! shows -F "press Enter" || fail "--yes still waited for Enter"
echo ok
