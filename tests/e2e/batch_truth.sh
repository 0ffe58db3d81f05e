# A status 0 means the chip is what the user asked for: an erase that does not check
# itself is checked blank afterwards, a PIC verify compares the configuration word,
# a file is read in the format its name says, an option or fault kind the device and
# command cannot use is refused, a programming failure names its address and both
# values, and an endless input is refused instead of read into memory.
. "$(dirname "$0")/batch_lib.bash"
cd "$E2E_DIR"
head -c 256 /dev/zero > zeros.bin
pattern_bytes 3 512 > src.bin

# ---- The AT29C erase, checked blank by reading ----
for device in AT29C256 AT29C010A AT29C040A; do
  rm -f at.chip
  batch 0 "--socket=$device:at.chip" write "$device" zeros.bin
  batch 1 "--socket=$device:at.chip" --sim-fault=never-erases erase "$device"
  err_match "erase failed at 0x0+: chip 0x00, expected 0xFF$"
  batch 1 "--socket=$device:at.chip" blank "$device"
  batch 0 "--socket=$device:at.chip" erase "$device"
  batch 0 "--socket=$device:at.chip" blank "$device"
done
# The 16F84's erase too: a cell that stays 0 is named.
rm -f pic.chip
batch 1 --socket=16F84:pic.chip --sim-fault=stuck-low:5:1 erase 16f84
err_has "erase failed at word 0x0005: chip 0x3FFE, expected 0x3FFF"

# ---- A PIC verify compares the configuration word on the bits the part has ----
pic_file() {  # PART WORD OUT: a one-word program with that configuration word, by gpasm
  printf '\tlist p=%s\n\t__config %s\n\torg 0\n\tnop\n\tend\n' "$1" "$2" > cfg.asm
  gpasm -o "$3" cfg.asm >>tool.log 2>&1 || fail "gpasm $1 $2: $(tail -3 tool.log)"
}
# device | word in the chip | word in the file | status | what standard error says
while IFS='|' read -r device chip file status message; do
  [ -n "$device" ] || continue
  rm -f pic.chip
  pic_file "$device" "$chip" chip.hex
  pic_file "$device" "$file" file.hex
  batch 0 "--socket=$device:pic.chip" write "$device" chip.hex
  batch "$status" "--socket=$device:pic.chip" verify "$device" file.hex
  [ -z "$message" ] || err_has "$message"
done <<'ROWS'
16f84|0x3FF1|0x3FF5|1|verify failed at the configuration word: chip 0x3FF1, file 0x3FF5
16f84|0x3FF1|0x3FE1|1|configuration word: chip 0x3FF1, file 0x3FE1
16f84|0x3FF1|0x3FF1|0|
16c84|0x3FF1|0x3FF5|1|configuration word: chip 0x3FF1, file 0x3FF5
16c84|0x3FF1|0x0011|0|
16c621|0x3FF1|0x3FF5|1|configuration word: chip 0x3FF1, file 0x3FF5
16c621|0x3FF1|0x3FF0|1|configuration word: chip 0x3FF1, file 0x3FF0
16c621|0x3FF1|0x3F71|0|
12c508|0xFFD|0xFF9|1|configuration word: chip 0xFFD, file 0xFF9
12c508|0xFFD|0x01D|0|
ROWS
# A file without one leaves it out, and says so.
rm -f pic.chip
pic_file 16f84 0x3FF5 chip.hex
batch 0 --socket=16F84:pic.chip write 16f84 chip.hex
printf ':020000000000FE\n:00000001FF\n' > noconfig.hex
batch 0 --socket=16F84:pic.chip verify 16f84 noconfig.hex
err_has "noconfig.hex has no configuration word: the chip's is not compared"

# ---- A write onto a code-protected 16C84/16F84 erases it first ----
# The first write protects the chip (every code-protect bit 0); the second, of another
# program with protection off, must leave the chip holding that program and word.
printf '\tlist p=16f84\n\t__config 0x3FF1\n\torg 0\n\tmovlw 0x5A\n\tmovwf 0x0C\n\tgoto 0\n\tend\n' > second.asm
gpasm -o second.hex second.asm >>tool.log 2>&1 || fail "gpasm second.asm: $(tail -3 tool.log)"
for device in 16C84 16F84; do
  rm -f cp.chip
  pic_file "$device" 0x3FF1 first.hex
  batch 0 "--socket=$device:cp.chip" --pic-config=000F write "$device" first.hex
  err_has "the configuration word protects the code"
  batch 1 "--socket=$device:cp.chip" verify "$device" first.hex
  batch 0 "--socket=$device:cp.chip" write "$device" second.hex
  batch 0 "--socket=$device:cp.chip" verify "$device" second.hex
  batch 0 "--socket=$device:cp.chip" read "$device" back.hex
  grep -q '^:100000005A308C000028FF3F' back.hex || fail "$device: the second program is not in the chip: $(head -2 back.hex)"
  grep -qx ':02400E00F13F80' back.hex || fail "$device: configuration word read back: $(grep 400E back.hex)"
done

# ---- The format: by the name first, by the content only for a name that says none ----
srec_cat src.bin -binary -o src.hex -intel >>tool.log 2>&1
srec_cat src.bin -binary -o src.s19 -motorola >>tool.log 2>&1
bom() { printf '\357\273\277'; cat "$1"; }
bom src.hex > bom.hex; bom src.hex > bom_hex; bom src.s19 > bom.s19
printf '\n\n' | cat - src.hex > blank_first
{ printf ':0400000001020304F2 ; boot vector\n'; cat src.hex; } > comment.hex
cp comment.hex comment
sed 's/^/ /' src.s19 | sed '3s/$/x/' > stray.srec
cp src.bin binary.hex
cp src.hex text.rom
# name | status | what standard error says | what the chip holds after a write
while IFS='|' read -r name status message holds; do
  [ -n "$name" ] || continue
  rm -f fmt.chip
  batch "$status" --socket=27C256:fmt.chip write 27c256 "$name"
  [ -z "$message" ] || err_has "$message"
  [ -n "$holds" ] || continue
  batch 0 --socket=27C256:fmt.chip read 27c256 back.bin
  cmp -s "$holds" <(head -c "$(stat -c %s "$holds")" back.bin) || fail "$name: the chip does not hold $holds"
done <<'ROWS'
bom.hex|0||src.bin
bom_hex|0||src.bin
bom.s19|0||src.bin
blank_first|0||src.bin
comment.hex|2|comment.hex:1:21: text after the record|
comment|2|comment:1:21: text after the record|
stray.srec|2|stray.srec:3:|
binary.hex|2|binary.hex:1:1: not an Intel HEX record|
text.rom|0||text.rom
ROWS
# --format=bin takes a file as bytes whatever its name says.
rm -f fmt.chip
batch 0 --socket=27C256:fmt.chip --format=bin write 27c256 binary.hex
# The writer takes .ihx as Intel HEX.
batch 0 --socket=27C256:fmt.chip read 27c256 out.ihx
srec_cat out.ihx -intel -o out.bin -binary >>tool.log 2>&1 || fail "out.ihx is not Intel HEX: $(head -2 out.ihx)"
cmp -s binary.hex <(head -c 512 out.bin) || fail "out.ihx does not hold the chip"

# ---- Options and fault kinds a device or command cannot use ----
# status | arguments | what standard error says
while IFS='|' read -r status args message; do
  [ -n "$status" ] || continue
  read -r -a words <<<"$args"
  rm -f opt.chip
  batch "$status" "${words[@]}"
  [ -z "$message" ] || err_has "$message"
done <<'CASES'
2|--sim-fault=never-erases erase 16f84|the simulated 16F84 has no fault 'never-erases'
2|--pic-config=3FF1 write 27c256 zeros.bin|--pic-config is for the PICs, not the 27C256
2|--sim-fault=never-erases write 24c16 zeros.bin|the simulated 24C16 has no fault 'never-erases'
2|--sim-fault=never-erases write 93c46 zeros.bin|the simulated 93C46 has no fault 'never-erases'
2|--fast-erase erase 29f010|--fast-erase is for the 28F flash parts, not the 29F010
2|--fast-erase write 27c256 zeros.bin|--fast-erase is for the 28F flash parts, not the 27C256
2|--no-fast-erase write at29c010a zeros.bin|--fast-erase is for the 28F
2|--sim-fault=never-erases verify 29f010 zeros.bin|--sim-fault=never-erases has no use in a verify of the 29F010
2|--sim-fault=slow:10 read 27c256 out.bin|--sim-fault=slow has no use in a read
2|--sim-fault=wrong-id:01:20 blank 28f010|--sim-fault=wrong-id has no use in a blank
2|--sim-fault=empty-socket check|--sim-fault=empty-socket has no use in a check
2|--no-erase write at29c010a zeros.bin|--no-erase is for the 28F and 29F flash parts, not the AT29C010A
2|--no-blank-check write 29f010 zeros.bin|--no-blank-check is for the UV-erased parts
2|--force blank 28f010|--force has no use in a blank
2|--no-verify verify 27c256 zeros.bin|--no-verify has no use in a verify
2|--offset=10 erase 29f010|--offset has no use in an erase
2|--pic-config=3FF1 verify 16f84 zeros.bin|--pic-config has no use in a verify
0|--socket=28F010:opt.chip --fast-erase erase 28f010|
0|--socket=27C256:opt.chip --sim-fault=slow:10:4 write 27c256 zeros.bin|
1|--socket=29F010:opt.chip --sim-fault=wrong-id:C2:A4 write 29f010 zeros.bin|ID check
3|--sim-fault=no-board check|no board answers
CASES

# ---- Programming failures name the device address and both values ----
printf '\tlist p=16f84\n\torg 0\n\tnop\n\tend\n' > nop.asm
for part in 16f84 16c84 16c621; do
  printf '\tlist p=%s\n\torg 0\n\tnop\n\tend\n' "$part" > nop.asm
  gpasm -o "nop_$part.hex" nop.asm >>tool.log 2>&1 || fail "gpasm $part"
done
printf '\tlist p=12c508\n\t__config 0xFFD\n\torg 0\n\tnop\n\tend\n' > nop.asm
gpasm -o nop_12c508.hex nop.asm >>tool.log 2>&1 || fail "gpasm 12c508"
# device | file | fault | the failure line (a regular expression)
while IFS='|' read -r device file fault line; do
  [ -n "$device" ] || continue
  rm -f fail.chip
  batch 1 "--socket=$device:fail.chip" "--sim-fault=$fault" write "$device" "$file"
  err_match "$line"
done <<'ROWS'
29F010|zeros.bin|stuck-high:10:1|programming failed at 0x00010: chip 0x[0-9A-F]{2}, file 0x00: a byte did not program within the 300 us
29F010|zeros.bin|stuck-high:FF:80|programming failed at 0x000FF: chip 0x[0-9A-F]{2}, file 0x00: a byte did not program
16F84|nop_16f84.hex|stuck-high:0:1|programming failed at word 0x0000: chip 0x0001, file 0x0000$
16C84|nop_16c84.hex|stuck-high:0:4|programming failed at word 0x0000: chip 0x0004, file 0x0000$
16C621|nop_16c621.hex|stuck-high:0:1|programming failed at word 0x0000: chip 0x0001, file 0x0000$
12C508|nop_12c508.hex|stuck-high:0:1|programming failed at word 0x0000: chip 0x001, file 0x000$
ROWS

# ---- An input longer than any file for the device is refused, not read whole ----
# (An unbounded read would take all the memory there is: a limit makes it fail fast,
# except under the sanitizers, which reserve their shadow memory first.)
grep -qa __asan_init "$TARN" || ulimit -v 4000000
batch 2 write 27c256 /dev/zero
err_has "/dev/zero: more than"
err_has "longer than any file for the device"
batch 2 --format=bin write 27c256 /dev/zero
err_has "more than 32768 bytes"
batch 2 verify 16f84 /dev/zero
mkfifo endless
(cat /dev/zero > endless 2>/dev/null &)
batch 2 write 29f040 endless
err_has "endless: more than"
status=0
(cd "$E2E_DIR" && yes | "$TARN" write 24c16 - >out 2>err) || status=$?
[ "$status" = 2 ] || fail "an endless standard input ended with $status: $(cat err)"
err_has "standard input: more than"
# A file of the device's size still loads.
head -c 32768 /dev/zero > full.bin
batch 0 --socket=27C256:full.chip write 27c256 full.bin
echo ok
