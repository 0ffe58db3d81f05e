# File commands on a 27C256 image: Intel HEX and binary loads, the checksum of what was
# loaded, and binary and HEX saves read back by srec_cat.
. "$(dirname "$0")/tmux_lib.bash"

cd "$E2E_DIR"
pattern_bytes 1 32768 > full.bin
bin_to_hex full.bin full.hex
# Two short runs at both ends of the chip; everything else must come out as 0x00, the
# value of a cleared buffer, also after a full image was loaded before.
srec_cat <(pattern_bytes 2 64) -binary -offset 0x0100 <(pattern_bytes 3 48) -binary -offset 0x7FD0 \
  -o sparse.hex -intel -disable=exec-start-address -obs=16
srec_cat sparse.hex -intel -fill 0x00 0 0x8000 -o sparse.img -binary

start_tarn
wait_started
select_device 27CXX 27C256 27C256

load_file h full.hex
expect_checksum "$(byte_sum full.bin)"
save_file s full_b
cmp full_b.bin full.bin || fail "binary save differs from the loaded image"
save_file x full_x
srec_cat full_x.hex -intel -o full_x.img -binary
cmp full_x.img full.bin || fail "HEX save differs from the loaded image"

load_file h sparse.hex
expect_checksum "$(byte_sum sparse.img)"
save_file s sparse
cmp sparse.bin sparse.img || fail "binary save of the sparse load differs"

load_file b full.bin
expect_checksum "$(byte_sum full.bin)"
echo ok
