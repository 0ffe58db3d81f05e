# The SST39SF parts from the command line on the simulated board: listed with their
# rows, written, verified, erased, blank-checked and identified through a socket file;
# a 29F040 write onto an SST39SF040 refused by the ID check, which names the part found.
. "$(dirname "$0")/batch_lib.bash"
cd "$E2E_DIR"

# device | size | device code
while IFS='|' read -r device size code; do
  [ -n "$device" ] || continue
  socket="--socket=$device:$device.chip"
  batch 0 info "$device"
  out_has "size: $size bytes"
  out_has "dip switches: DDUDUUDDDUUD"
  out_has "actions: read write verify blank erase id"
  batch 0 "$socket" id "${device,,}"
  out_has "manufacturer: 0xBF"
  out_has "device: 0x$code"
  out_has "match: SST $device"

  pattern_bytes 41 70000 > src.bin
  make_image s2-srec_cat src.bin image.srec
  batch 0 "$socket" write "$device" image.srec
  err_has "ID check: manufacturer 0xBF, device 0x$code: SST $device"
  batch 0 "$socket" verify "$device" image.srec
  cmp -s -n 70000 src.bin "$device.chip" || fail "$device: the socket file does not hold the image"
  batch 1 "$socket" --sim-fault=stuck-low:100:FF verify "$device" image.srec
  err_match "verify failed at 0x0*100: chip 0x00"
  batch 1 "$socket" blank "$device"
  batch 0 "$socket" erase "$device"
  batch 0 "$socket" blank "$device"
  all_ff "$device.chip" 0 || fail "$device: erased chip not all 0xFF"
done <<'ROWS'
SST39SF010A|131072|B5
SST39SF020A|262144|B6
SST39SF040|524288|B7
ROWS

# The ID check tells a 29F040 and an SST39SF040 apart, both ways, and changes nothing.
pattern_bytes 42 4096 > small.bin
batch 0 --socket=SST39SF040:sst.chip write SST39SF040 small.bin
cp sst.chip before.chip
batch 1 --socket=SST39SF040:sst.chip write 29F040 src.bin
err_has "manufacturer 0xBF, device 0xB7 is not a 29F040"
err_has "the codes are those of the SST SST39SF040"
cmp -s before.chip sst.chip || fail "a refused 29F040 write changed the SST39SF040"
batch 1 --socket=29F040:amd.chip write SST39SF040 small.bin
err_has "is not a SST39SF040 (expected BF/B7 (SST)); the codes are those of the AMD 29F040"
batch 0 --socket=29F040:amd.chip write --force SST39SF040 small.bin

# The listing and the completion list take the new rows.
batch 0 devices sst
[ "$(wc -l < out)" = 3 ] || fail "devices sst: $(cat out)"
out_has "SST39SF040  Flash29F"
exit 0
