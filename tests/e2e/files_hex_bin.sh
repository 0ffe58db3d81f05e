# File commands on a 27C256 image: Intel HEX and binary loads, the checksum of what was
# loaded, and binary and HEX saves read back by srec_cat; a save that cannot be written
# and listed names that are no longer files.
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

# A file saved over keeps its mode.
chmod 0640 full_b.bin
save_file s full_b
cmp full_b.bin full.bin || fail "binary save over a file differs from the image"
[ "$(stat -c %a full_b.bin)" = 640 ] || fail "the save changed the mode to $(stat -c %a full_b.bin)"

# A name that leads to a full device: the failure is shown, the link stays.
ln -s /dev/full dead.hex
menu f
press x
wait_for "filename:"
type_text dead
press Enter
wait_for "Error writing file: No space left on device"
press Space
wait_gone "filename:"
[ "$(readlink dead.hex)" = /dev/full ] || fail "the link to /dev/full was replaced"

# Names the list shows that have become a FIFO (no writer) and a directory: nothing is
# loaded, the program does not wait, the buffer stays.
for kind in fifo directory; do
  rm -rf full_b.bin
  if [ "$kind" = fifo ]; then mkfifo full_b.bin; else mkdir full_b.bin; fi
  menu f
  press b
  choose full_b.bin
  wait_for "Not a regular file"
  press Space
  wait_gone "Not a regular file"
  wait_for "buffer: full.bin"
  expect_checksum "$(byte_sum full.bin)"
done
echo ok
