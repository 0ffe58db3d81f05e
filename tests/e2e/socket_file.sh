# --socket=TYPE:FILE from the command line: a bad type is a usage error, a file that
# could not be saved at the end is refused at the start, a second Tarn on the same file
# is refused while the first runs, and what the first one did is saved at its exit.
# Also the messages of a ppdev file that is no parallel port.
. "$(dirname "$0")/tmux_lib.bash"

run() { status=0; "$TARN" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null || status=$?; }
said() { grep -qF -- "$1" "$E2E_DIR/err" || fail "no '$1' in: $(cat "$E2E_DIR/err")"; }

run --socket=27X256:chip.bin
[ "$status" = 2 ] || fail "unknown type gave exit status $status"
said "unknown chip type '27X256'"
said "27C256"

mkdir -p "$E2E_DIR/ro" "$E2E_DIR/rw"
pattern_bytes 7 8192 > "$E2E_DIR/rw/ro.bin"
chmod 0444 "$E2E_DIR/rw/ro.bin"
run --socket=27c64:"$E2E_DIR/rw/ro.bin"
[ "$status" = 1 ] || fail "read-only file gave exit status $status"
said "read-only"
pattern_bytes 7 8192 | cmp -s - "$E2E_DIR/rw/ro.bin" || fail "read-only file changed"

pattern_bytes 8 8192 > "$E2E_DIR/ro/chip.bin"
chmod 0555 "$E2E_DIR/ro"
run --socket=27C64:"$E2E_DIR/ro/chip.bin"
[ "$status" = 1 ] || fail "read-only directory gave exit status $status"
said "read-only"
chmod 0755 "$E2E_DIR/ro"

# The first Tarn holds the file; a second one is refused and changes nothing.
{ pattern_bytes 9 8192; printf 'TAIL'; } > "$E2E_DIR/chip.bin"
chmod 0640 "$E2E_DIR/chip.bin"
start_tarn --socket=27c64:chip.bin
wait_started
run --socket=27C64:"$E2E_DIR/chip.bin"
[ "$status" = 1 ] || fail "second Tarn gave exit status $status"
said "in use by another Tarn"
# The first programs zeros over the pattern (EPROM bits only go from 1 to 0) and quits.
head -c 8192 /dev/zero > "$E2E_DIR/zeros.bin"
select_device 27CXX 27C64 27C64
load_file b zeros.bin
act p
expect_done
menu a
press Escape
press Escape
wait_for "really Quit?"
keys y
[ "$(wait_exit)" = 0 ] || fail "first Tarn exit status $(cat "$E2E_DIR/status")"
[ "$(head -c 8192 "$E2E_DIR/chip.bin" | tr -d '\0' | wc -c)" = 0 ] || fail "the programmed chip was not saved"
[ "$(tail -c 4 "$E2E_DIR/chip.bin")" = TAIL ] || fail "the file lost its tail"
[ "$(stat -c %a "$E2E_DIR/chip.bin")" = 640 ] || fail "the file lost its mode"

run --port=parport --lpt1=/dev/null
[ "$status" = 1 ] || fail "/dev/null as lpt1 gave exit status $status"
said "not a parallel-port device"
! grep -qF "printer driver" "$E2E_DIR/err" || fail "printer driver blamed for /dev/null"
echo ok
