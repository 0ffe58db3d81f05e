# The batch mode on a real board, without hardware: the ppdev stand-in of the
# real-board tests preloaded. Before the first chip action the DIP switches for the
# device are printed and, on a terminal, Tarn waits for Enter (--yes does not); the
# board check runs; the command ends with the board in its idle state.
. "$(dirname "$0")/batch_lib.bash"
. "$(dirname "$0")/fake_board.bash"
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

# Ctrl-Z at the prompt, then continue: the prompt again, nothing driven, only Enter
# goes on. As a job of its own (jobrun), so that the stop stops it.
JOBRUN="$TARN_BUILD/test_tools/jobrun"
rm -f "$LOG" pid
sed -i "s|^LD_PRELOAD=\(.*\) '$TARN' |LD_PRELOAD=\1 '$JOBRUN' '$E2E_DIR/pid' '$TARN' |" run.sh
grep -qF "$JOBRUN" run.sh || fail "run.sh did not take jobrun"
e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 100 -y 20 "sh run.sh"
wait_for "press Enter"
before="$(powered_writes)"
prompts() { screen | grep -c "press Enter" || true; }
keys C-z
stopped() { [ "$(ps -o stat= -p "$(cat pid)" 2>/dev/null | cut -c1)" = T ]; }
prompts_reach() { [ "$(prompts)" -ge "$1" ]; }
wait_until 10 "Ctrl-Z at the prompt did not stop Tarn" stopped
kill -CONT "$(cat pid)"
wait_until 10 "no prompt again after the stop" prompts_reach 2
sleep 0.5
[ "$(powered_writes)" = "$before" ] || fail "the chip action ran after a stop without Enter"
! shows "ended with" || fail "Tarn ended after the stop without Enter"
# A background read of the terminal (SIGTTIN) takes the same way.
kill -TTIN "$(cat pid)"
sleep 0.3
kill -CONT "$(cat pid)"
wait_until 10 "no prompt again after SIGTTIN" prompts_reach 3
[ "$(powered_writes)" = "$before" ] || fail "the chip action ran after SIGTTIN without Enter"
keys Enter
wait_for "ended with 0"
[ "$(powered_writes)" -gt "$before" ] || fail "the board was never driven after Enter"
e2e_tmux kill-session -t "$E2E_SESSION"

# The end of the input at the prompt (Ctrl-D) cancels: status 1, the chip untouched.
rm -f "$LOG"
e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 100 -y 20 "sh run.sh"
wait_for "press Enter"
before="$(powered_writes)"
keys C-d
wait_for "ended with 1"
[ "$(powered_writes)" = "$before" ] || fail "the chip action ran at the end of the input"
e2e_tmux kill-session -t "$E2E_SESSION"

# --yes: no wait on a terminal either.
sed -i 's/ blank 27c64/ --yes blank 27c64/' run.sh
e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 100 -y 20 "sh run.sh"
wait_for "ended with 0"
! shows -F "press Enter" || fail "--yes still waited for Enter"
echo ok
