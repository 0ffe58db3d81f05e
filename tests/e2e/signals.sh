# A signal ends Tarn the way the sender meant, with the terminal given back first, the
# trace closed and the socket file saved.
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

# On the way out the trace gets the idle state and is closed, and the socket file is
# saved with what the run did to the chip.
rm -f "$E2E_DIR/status"
: > "$E2E_DIR/chip.bin"
head -c 8192 /dev/zero > "$E2E_DIR/zeros.bin"
start_tarn --socket=27C64:chip.bin --trace=trace.vcd
wait_started
select_device 27CXX 27C64 27C64
load_file b zeros.bin
act p
expect_done
kill -s HUP "$(tarn_pid)"
[ "$(wait_exit)" = $((128 + $(kill -l HUP))) ] || fail "SIGHUP gave $(cat "$E2E_DIR/status")"
cmp -s "$E2E_DIR/zeros.bin" "$E2E_DIR/chip.bin" || fail "the socket file was not saved"
tail -n 1 "$E2E_DIR/trace.vcd" | grep -qE '^(#[0-9]+|[01bz].*)$' || fail "the trace ends mid-record"
ends="$(awk '
  $1 == "$var" { name[$4] = $5 }
  /^[01][^ ]$/ { v = substr($0, 1, 1); id = substr($0, 2); last[name[id]] = v }
  END { print last["vcc_on"] last["vpp_off"] }' "$E2E_DIR/trace.vcd")"
[ "$ends" = 01 ] || fail "the trace ends with vcc_on, vpp_off = $ends"
echo ok
