# Files of the batch mode: what read writes as Intel HEX and as S-records (S1 and S2 by
# the highest address) reads back equal in srec_cat and objcopy; "-" is standard input
# and output; --format takes a file whatever its name or content says.
. "$(dirname "$0")/batch_lib.bash"
cd "$E2E_DIR"

# device | bytes | out name | srec_cat format | objcopy format | first data record
while IFS='|' read -r device bytes name cat_format objcopy_format record; do
  [ -n "$device" ] || continue
  pattern_bytes "$bytes" "$bytes" > src.bin
  socket="--socket=$device:$device.chip"
  batch 0 "$socket" write "$device" src.bin
  batch 0 "$socket" read "$device" "$name"
  batch 0 "$socket" read "$device" whole.bin
  grep -q "^$record" "$name" || fail "$name has no $record records: $(head -3 "$name")"
  srec_cat "$name" "$cat_format" -o cat.bin -binary >>tool.log 2>&1 || fail "srec_cat refused $name"
  objcopy -I "$objcopy_format" -O binary "$name" objcopy.bin >>tool.log 2>&1 || fail "objcopy refused $name"
  cmp -s whole.bin cat.bin || fail "$name read by srec_cat differs from the chip"
  cmp -s whole.bin objcopy.bin || fail "$name read by objcopy differs from the chip"
  batch 0 "$socket" verify "$device" "$name"
done <<'ROWS'
27C256|3000|chip.hex|-intel|ihex|:10
27C256|3000|chip.srec|-motorola|srec|S1
27C010|70000|chip.s28|-motorola|srec|S2
29F040|9000|chip.mot|-motorola|srec|S2
ROWS

# Standard input and output; binary unless --format says otherwise.
pattern_bytes 5 1024 > small.bin
srec_cat small.bin -binary -o small.hex -intel >>tool.log 2>&1
(cd "$E2E_DIR" && "$TARN" --socket=24C08:eeprom.chip write 24c08 - < small.hex 2>err) || fail "write from stdin: $(cat err)"
(cd "$E2E_DIR" && "$TARN" --socket=24C08:eeprom.chip read 24c08 - > stdout.bin 2>err) || fail "read to stdout: $(cat err)"
cmp -s small.bin stdout.bin || fail "the chip read to standard output is not the file"
(cd "$E2E_DIR" && "$TARN" --socket=24C08:eeprom.chip --format=hex read 24c08 - > stdout.hex 2>err) || fail "hex to stdout"
srec_cmp stdout.hex -intel small.hex -intel || fail "--format=hex on standard output"
# A file named .bin is bytes, whatever its content looks like; --format=hex reads it as
# HEX.
srec_cat small.bin -binary -crop 0 16 -o named.bin -intel >>tool.log 2>&1
batch 1 --socket=24C08:eeprom.chip verify 24c08 named.bin
err_has "verify failed at 0x0000: chip 0x$(od -An -tx1 -N1 small.bin | tr -d ' ' | tr a-f A-F), file 0x3A"
batch 0 --socket=24C08:eeprom.chip --format=hex verify 24c08 named.bin
# --offset: file address 0 goes to that device address.
batch 0 --socket=27C256:offset.chip --offset=0x100 write 27c256 small.bin
batch 0 --socket=27C256:offset.chip read 27c256 offset.bin
head -c 256 offset.bin | all_ff /dev/stdin 0 || fail "--offset wrote below the offset"
cmp -s small.bin <(tail -c +257 offset.bin | head -c 1024) || fail "--offset did not put the file at 0x100"
batch 0 --socket=27C256:offset.chip --offset=100 verify 27c256 small.bin
batch 1 --socket=27C256:offset.chip verify 27c256 small.bin

# --pic-config: the word programmed instead of the file's.
printf '\tlist p=16f84\n\t__config 0x3FFF\n\torg 0\n\tnop\n\tend\n' > cfg.asm
gpasm -o cfg.hex cfg.asm >>tool.log 2>&1 || fail "gpasm: $(tail -3 tool.log)"
batch 0 --socket=16F84:pic.chip --pic-config=3FF9 write 16f84 cfg.hex
batch 0 --socket=16F84:pic.chip read 16f84 cfg_back.hex
grep -qx ':02400E00F93F78' cfg_back.hex || fail "the configuration word read back: $(grep 400E cfg_back.hex)"
# A word that protects the code: the chip reads 0 afterwards, so the compare after the
# programming is left out (the routine verified the chip before it set the word).
batch 0 --socket=16F84:cp.chip --pic-config=000F write 16f84 cfg.hex
err_has "the configuration word protects the code"
batch 1 --socket=16F84:cp.chip verify 16f84 cfg.hex

# A file that is not there, or a record that does not check, is a usage error.
batch 2 verify 24c08 nothing.hex
err_has "nothing.hex"
sed '2s/.$/0/' small.hex > broken.hex
batch 2 write 24c08 broken.hex
err_has "broken.hex"
echo ok
