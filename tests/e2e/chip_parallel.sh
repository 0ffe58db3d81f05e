# Byte-wide chips through the menus: a HEX file programmed, the buffer cleared, the chip
# read back, its checksum and a binary save of the read compared with what the chip must
# hold; then a compare against a different file names the first differing address.
# Routines on 128 KB chips take seconds under the sanitizers: wait up to a minute.
E2E_TIMEOUT="${E2E_TIMEOUT:-60}"
. "$(dirname "$0")/tmux_lib.bash"

cd "$E2E_DIR"

# chip_image FILE SIZE: what a chip of SIZE bytes holds after programming FILE into it
# from erased: the file, then erased bytes (0xFF) up to the end.
chip_image() {
  cat "$1"
  head -c $(($2 - $(stat -c %s "$1"))) /dev/zero | tr '\0' '\377'
}

# entry, item, name in the panel, size, file length, erase key. A chip with an erase
# key gets other data programmed first, which only its erase lets the file replace.
# The AT29C file goes past 64 KB (extended address records) and ends inside a sector,
# whose bytes not loaded come out erased.
chips=(
  "27CXX|27C256|27C256|32768|32768|"
  "28CXX|28C256|28C256|32768|30000|"
  "29FXX|29F010|29F010|131072|20000|9"
  "AT29Cxxx|AT29C010A (128)|AT29C010A (128)|131072|70000|"
)

# Every file is there before the start: the file list is read once a run.
for n in "${!chips[@]}"; do
  IFS='|' read -r entry item name size len erase <<< "${chips[$n]}"
  pattern_bytes $((n + 11)) "$len" > "img$n.src"
  bin_to_hex "img$n.src" "img$n.hex"
  chip_image "img$n.src" "$size" > "img$n.chip"
done
pattern_bytes 9 2048 > dirt.bin
bin_to_hex dirt.bin dirt.hex
pattern_bytes 40 8192 > same.bin
cp same.bin other.bin
old=$(od -An -tu1 -j $((0x1A5)) -N1 same.bin)
printf "\\$(printf %03o $((255 - old)))" | dd of=other.bin bs=1 seek=$((0x1A5)) conv=notrunc 2>/dev/null
bin_to_hex same.bin same.hex
bin_to_hex other.bin other.hex

start_tarn
wait_started

for n in "${!chips[@]}"; do
  IFS='|' read -r entry item name size len erase <<< "${chips[$n]}"
  file="img$n"
  select_device "$entry" "$item" "$name"
  if [ -n "$erase" ]; then
    load_file h dirt.hex
    act p
    expect_done
    act "$erase"
    wait_for "erase completed"
    press Space
    wait_gone "erasing chip"
  fi
  load_file h "$file.hex"
  act p
  expect_done
  act b
  wait_for "buffer: empty"
  act r
  wait_for "buffer: Chip Dump"
  expect_checksum "$(byte_sum "$file.chip")"
  save_file s "$file"
  cmp "$file.bin" "$file.chip" || fail "$name: the chip read back differs from the file"
done

# 27C64: programmed from one file, it matches that file and differs from a copy with
# one byte changed at 0x1A5.
select_device 27CXX 27C64 27C64
load_file h same.hex
act p
expect_done
act m
expect_done
load_file h other.hex
act m
wait_for "comparing chip"
wait_for "Error at 0x1A5"
press Space
wait_gone "comparing chip"
echo ok
