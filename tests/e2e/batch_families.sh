# Every command of the batch mode on the simulated board, for every family, with files
# made by srec_cat, objcopy and gpasm; the chip kept between commands by --socket.
. "$(dirname "$0")/batch_lib.bash"
cd "$E2E_DIR"

# device | how the file is made | bytes of data | erase and id codes ("-": none)
while IFS='|' read -r device kind bytes id; do
  [ -n "$device" ] || continue
  socket="--socket=$device:$device.chip"
  pattern_bytes "${#device}$bytes" "$bytes" > src.bin
  printf '\x5a' | dd of=src.bin bs=1 seek=16 conv=notrunc status=none
  make_image "$kind" src.bin "image.$kind"

  # write, then read gives the file back; the rest of the fresh chip is erased.
  batch 0 "$socket" write "$device" "image.$kind"
  batch 0 "$socket" read "${device,,}" back.bin
  cmp -s -n "$bytes" src.bin back.bin || fail "$device: read back differs from the $kind file"
  all_ff back.bin "$bytes" || fail "$device: bytes beyond the file are not erased"
  # verify passes; with a bit stuck, it fails with status 1 and the address.
  batch 0 "$socket" verify "$device" "image.$kind"
  batch 1 "$socket" --sim-fault=stuck-low:10:FF verify "$device" "image.$kind"
  err_match "verify failed at 0x0*10: chip 0x00, file 0x5A$"
  batch 0 "$socket" verify "$device" "image.$kind"  # the fault held for that run only
  # blank on the written chip fails with its address.
  batch 1 "$socket" blank "$device"
  err_match "not blank at 0x0+: chip 0x[0-9A-F]{2}$"
  [ "$id" != - ] || continue
  # id prints the model's codes; erase then blank passes.
  batch 0 "$socket" id "$device"
  out_has "manufacturer: 0x${id%/*}"
  out_has "device: 0x${id#*/}"
  batch 0 "$socket" erase "$device"
  batch 0 "$socket" blank "$device"
done <<'ROWS'
27C256|hex-srec_cat|4096|-
2764|bin|2048|-
27C010|s2-srec_cat|70000|-
28F010|s3-objcopy|3000|89/B4
29F010|s2-srec_cat|5000|01/20
AT29C010A|hex-objcopy|1000|1F/D5
28C256|s1-srec_cat|1500|-
24C16|bin|2048|-
24C256|srec-objcopy|600|-
93C46|bin|128|-
93C66|hex-srec_cat|512|-
ROWS

# PICs: the program, the configuration word and (16C84, 16F84) the data EEPROM, from
# gpasm. Read gives every word of the file back in the layout gpasm writes.
pic_source() {
  local part=$1 include=$2 config=$3
  cat <<ASM
	list p=$part
	#include <$include>
	__config $config
	org 0
start	movlw 0x3c
	goto start
ASM
  if [ "$part" = 16c84 ] || [ "$part" = 16f84 ]; then printf '\torg 0x2100\n\tde 1, 2, 3, 0x7e\n'; fi
  printf '\tend\n'
}
# part | include | configuration | erasable
while IFS='|' read -r part include config erasable; do
  [ -n "$part" ] || continue
  pic_source "$part" "$include" "$config" > "$part.asm"
  gpasm -o "$part.hex" "$part.asm" >>tool.log 2>&1 || fail "gpasm $part: $(cat tool.log)"
  socket="--socket=$part:$part.chip"
  batch 0 "$socket" write "$part" "$part.hex"
  batch 0 "$socket" read "$part" back.hex
  same_where_defined "$part.hex" back.hex || fail "$part: read back differs from the gpasm file: $(tail -3 tool.log)"
  batch 0 "$socket" verify "$part" back.hex
  batch 1 "$socket" --sim-fault=stuck-low:0:3FFF verify "$part" "$part.hex"
  err_has "verify failed at word 0x0000: chip 0x000"
  batch 1 "$socket" blank "$part"
  err_has "not blank at word 0x0000"
  [ "$erasable" = yes ] || continue
  batch 0 "$socket" erase "$part"
  batch 0 "$socket" blank "$part"
done <<'ROWS'
16f84|p16f84.inc|_XT_OSC & _WDT_OFF & _PWRTE_ON|yes
16c84|p16c84.inc|_HS_OSC & _WDT_ON|yes
16c620|p16c620.inc|_XT_OSC & _WDT_OFF|no
12c508|p12c508.inc|_IntRC_OSC & _WDT_OFF & _MCLRE_ON|no
ROWS

# A wrong device is refused by the ID check, and the chip stays as it was.
head -c 256 /dev/zero > zeros.bin
batch 0 --socket=29F010:flash.chip id 29f010
cp flash.chip before.chip
batch 1 --socket=29F010:flash.chip write 29f040 zeros.bin
err_has "ID check: manufacturer 0x01, device 0x20 is not a 29F040 (expected 01/A4 (AMD), C2/A4 (Macronix))"
cmp -s before.chip flash.chip || fail "the refused write changed the chip"
batch 0 --socket=29F010:flash.chip --force --quiet write 29f040 zeros.bin
[ ! -s err ] || fail "--quiet printed: $(cat err)"

# An EPROM write that would need a 0 turned back into a 1 is refused before any pulse:
# the byte at 0, which the chip could take, stays erased too.
ff() { head -c "$1" /dev/zero | LC_ALL=C tr '\0' '\377'; }
{ ff 256; printf '\x0f'; } > first.bin
batch 0 --socket=27C64:eprom.chip write 27c64 first.bin
{ printf '\x00'; ff 255; printf '\xf0'; } > second.bin
cp eprom.chip before.chip
batch 1 --socket=27C64:eprom.chip --trace=refused.vcd write 27c64 second.bin
err_has "not programmable without erasing at 0x0100: chip 0x0F, file 0xF0"
cmp -s before.chip eprom.chip || fail "the refused EPROM write changed the chip"
# ... and no pulse: the programming voltage never came on.
vpp_ons="$(awk '$1 == "$var" && $5 == "vpp_off" { id = $4 } id != "" && $0 == "0" id { n++ } END { print n + 0 }' refused.vcd)"
[ "$vpp_ons" = 0 ] || fail "the refused write switched Vpp on $vpp_ons times"
# A part-programmed chip that the file only adds zeros to takes it.
{ printf '\x00'; ff 255; printf '\x0e'; } > third.bin
batch 0 --socket=27C64:eprom.chip write 27c64 third.bin
batch 0 --socket=27C64:eprom.chip --no-blank-check --no-verify write 27c64 third.bin
echo ok
