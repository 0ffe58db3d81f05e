# Esc on the bar asks before quitting: N or n returns, any other key quits, and the
# settings file is not written on this path.
. "$(dirname "$0")/tmux_lib.bash"

start_tarn
wait_started
for answer in n N; do
  keys Escape
  wait_for "really Quit? ->N/n"
  keys "$answer"
  wait_gone "really Quit?"
  wait_for "device: 27C64"
done
keys Escape
wait_for "really Quit? ->N/n"
keys x
[ "$(wait_exit)" = 0 ] || fail "quit did not exit with 0"
[ ! -e "$E2E_DIR/tarnset.dat" ] || fail "quitting wrote tarnset.dat"
expect_terminal_restored
echo ok
