# Serial EEPROMs through the menus: a 24C16 and a 93C46 programmed from HEX files, the
# buffer cleared, the chip read back and checked by checksum and a binary save; the
# 24C16 compare accepts its own image and reports a changed one.
E2E_TIMEOUT="${E2E_TIMEOUT:-60}"
. "$(dirname "$0")/tmux_lib.bash"

cd "$E2E_DIR"
pattern_bytes 31 2048 > e24.bin
cp e24.bin e24x.bin
printf '\125' | dd of=e24x.bin bs=1 seek=$((0x123)) conv=notrunc 2>/dev/null  # 0x55
cmp -s e24.bin e24x.bin && fail "the changed 24C16 image equals the original"
pattern_bytes 32 128 > m46.bin
for f in e24 e24x m46; do bin_to_hex $f.bin $f.hex; done

# roundtrip STEM: the loaded STEM.hex programmed, the buffer cleared, the chip read
# back; the read must equal STEM.bin.
roundtrip() {
  load_file h "$1.hex"
  act p
  expect_done
  act b
  wait_for "buffer: empty"
  act r
  wait_for "buffer: Chip dump"
  expect_checksum "$(byte_sum "$1.bin")"
  save_file s "$1_read"
  cmp "$1_read.bin" "$1.bin" || fail "$1: the chip read back differs from the file"
}

start_tarn
wait_started

select_device 24CXX 24C16 24C16
roundtrip e24
act m
expect_done
load_file h e24x.hex
act m
wait_for "comparing chip"
wait_for "error"
press Space
wait_gone "comparing chip"

select_device 93CXX 93C46 93C46
roundtrip m46
echo ok
