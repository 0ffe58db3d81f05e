# The screen Tarn starts with, cell for cell as the terminal shows it. The version
# number in the banner is masked on both sides, so that a new version does not change
# the expected screen.
. "$(dirname "$0")/tmux_lib.bash"

mask_version() { sed -E 's/[[:space:]]+$//; s/release [^ │║]+ */release @V /g'; }

start_tarn
wait_started
screen | mask_version > "$E2E_DIR/screen.txt"
mask_version < "$(dirname "$0")/start_screen.txt" > "$E2E_DIR/expected.txt"
diff -u "$E2E_DIR/expected.txt" "$E2E_DIR/screen.txt" || fail "start screen differs"
echo ok
