# A signal ends Tarn the way the sender meant, with the terminal given back first.
. "$(dirname "$0")/tmux_lib.bash"

for signal in TERM INT HUP QUIT; do
  rm -f "$E2E_DIR/status" "$E2E_DIR/stty_after"
  start_tarn
  wait_started
  pid="$(tarn_pid)"
  [ -n "$pid" ] || fail "no tarn process"
  kill -s "$signal" "$pid"
  status="$(wait_exit)"
  [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal gave exit status $status"
  expect_terminal_restored
  e2e_tmux kill-session -t "$E2E_SESSION"
done
echo ok
