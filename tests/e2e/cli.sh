# The command line and the terminal check, before any screen is drawn.
. "$(dirname "$0")/tmux_lib.bash"

status=0
"$TARN" --frobnicate >"$E2E_DIR/out" 2>"$E2E_DIR/err" || status=$?
[ "$status" = 2 ] || fail "unknown option gave exit status $status"
grep -qF "unknown option '--frobnicate'" "$E2E_DIR/err" || fail "no message for an unknown option"
grep -qF -- "--help" "$E2E_DIR/err" || fail "no hint to --help"
[ ! -s "$E2E_DIR/out" ] || fail "unknown option wrote to stdout"

status=0
"$TARN" image.hex >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "an argument gave exit status $status"

"$TARN" --help >"$E2E_DIR/out" || fail "--help failed"
grep -qF "Usage: tarn" "$E2E_DIR/out" || fail "--help shows no usage"
grep -qF -- "--socket=TYPE[:FILE]" "$E2E_DIR/out" || fail "--help misses --socket"

"$TARN" --version >"$E2E_DIR/out" || fail "--version failed"
grep -qE '^tarn [0-9]+\.[0-9]+' "$E2E_DIR/out" || fail "--version shows $(cat "$E2E_DIR/out")"

# A terminal below 80 x 25 gets a message instead of a broken screen.
E2E_COLS=70 E2E_ROWS=20 start_tarn
[ "$(wait_exit)" = 1 ] || fail "small terminal did not exit with 1"
grep -qF "80 x 25" "$E2E_DIR/stderr" || fail "small terminal message: $(cat "$E2E_DIR/stderr")"
echo ok
