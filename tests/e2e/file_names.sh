# File names beyond ASCII: the screen is code page 437, the names are UTF-8. The list,
# the panel and the viewer title show "über.bin" as such; a name with a character the
# code page lacks (or bytes that are not UTF-8) shows "?" there and still loads; a
# name typed with "ä" becomes a UTF-8 name.
. "$(dirname "$0")/tmux_lib.bash"

pattern_bytes 3 64 > "$E2E_DIR/über.bin"
pattern_bytes 5 64 > "$E2E_DIR/中.bin"
pattern_bytes 7 64 > "$E2E_DIR/$(printf 'x\374y.bin')"   # Latin-1, not UTF-8

start_tarn
wait_started

menu f
press b
wait_for "über.bin"
wait_for "?.bin"
wait_for "x?y.bin"
choose "über.bin"
wait_for "buffer: über.bin"
expect_checksum "$(byte_sum "$E2E_DIR/über.bin")"

menu f
press v
wait_for "╡ über.bin ╞"
press Escape
wait_gone "╡ über.bin ╞"

load_file b "?.bin"
expect_checksum "$(byte_sum "$E2E_DIR/中.bin")"
load_file b "x?y.bin"
expect_checksum "$(byte_sum "$E2E_DIR/$(printf 'x\374y.bin')")"

save_file s "ä"
[ -f "$E2E_DIR/ä.bin" ] || fail "the typed name did not become ä.bin: $(ls "$E2E_DIR")"
cmp -s <(head -c 64 "$E2E_DIR/ä.bin") "$E2E_DIR/$(printf 'x\374y.bin')" ||
  fail "ä.bin does not hold the buffer"
echo ok
