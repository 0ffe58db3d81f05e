# Software data protection of the 28C EEPROMs from the command line on the simulated
# board, the chip kept between commands in a socket file and its protection beside it
# in FILE.protected: a protected chip refused with the hint, unprotect then write,
# write --protect then a plain write refused again; the options refused on the parts
# without protection on record.
. "$(dirname "$0")/batch_lib.bash"
cd "$E2E_DIR"

for device in 28C256 28C65 28C040; do
  socket="--socket=$device:$device.chip"
  pattern_bytes 31 1500 > one.bin
  pattern_bytes 32 1500 > two.bin

  # A chip left protected: the write is refused at its first byte, names the way out,
  # and leaves the socket file (and its protection) as they were.
  batch 0 "$socket" write "$device" one.bin
  [ ! -e "$device.chip.protected" ] || fail "$device: a plain write left a protection mark"
  cp "$device.chip" before.chip
  batch 1 "$socket" --sim-fault=protected write "$device" two.bin
  err_has "write refused"
  err_has "software data protection is on; tarn unprotect $device"
  cmp -s before.chip "$device.chip" || fail "$device: a refused write changed the socket file"
  [ -e "$device.chip.protected" ] || fail "$device: the protected chip has no mark"
  # Protected over two commands: refused again without the fault.
  batch 1 "$socket" write "$device" two.bin
  err_has "tarn unprotect $device"
  cmp -s before.chip "$device.chip" || fail "$device: the second refused write changed the file"

  # unprotect, then a plain write takes; the contents survived the unprotect.
  batch 0 "$socket" unprotect "$device"
  err_has "plain writes take again"
  [ ! -e "$device.chip.protected" ] || fail "$device: unprotect left the mark"
  cmp -s before.chip "$device.chip" || fail "$device: unprotect changed the contents"
  batch 0 "$socket" write "$device" two.bin
  batch 0 "$socket" verify "$device" two.bin

  # write --protect programs, verifies and protects; the next plain write is refused.
  batch 0 "$socket" write --protect "$device" one.bin
  [ -e "$device.chip.protected" ] || fail "$device: write --protect left no mark"
  batch 0 "$socket" verify "$device" one.bin
  batch 1 "$socket" write "$device" two.bin
  err_has "tarn unprotect $device"
  batch 0 "$socket" verify "$device" one.bin
  # write --unprotect disables first and writes.
  batch 0 "$socket" write --unprotect "$device" two.bin
  [ ! -e "$device.chip.protected" ] || fail "$device: write --unprotect left the mark"
  batch 0 "$socket" verify "$device" two.bin

  # protect alone keeps the contents.
  cp "$device.chip" before.chip
  batch 0 "$socket" protect "$device"
  [ -e "$device.chip.protected" ] || fail "$device: protect left no mark"
  cmp -s before.chip "$device.chip" || fail "$device: protect changed the contents"
  batch 0 "$socket" unprotect "$device"
done

# The parts without protection on record, and the options without a write.
while IFS='|' read -r args message; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  batch 2 $args
  err_has "$message"
done <<'ROWS'
unprotect 28C128|the 28C128 has no unprotect
protect 28C020|the 28C020 has no protect
write --unprotect 28C128 one.bin|--unprotect is for the 28C65, 28C256, 28C010 and 28C040, not the 28C128
write --protect 28C020 one.bin|--protect is for the 28C65, 28C256, 28C010 and 28C040, not the 28C020
write --protect 29F010 one.bin|--protect is for the 28C65, 28C256, 28C010 and 28C040, not the 29F010
--sim-fault=protected read 28C128 x.bin|--sim-fault=protected is for the 28C65
verify --protect 28C256 one.bin|--protect has no use in a verify of the 28C256 (it goes with write)
protect 27C256|the 27C256 has no protect
ROWS
# The listing names the commands of the parts that have them.
batch 0 devices 28C
out_has "read,write,verify,blank,protect,unprotect"
grep -E '^28C128 ' out | grep -q protect && fail "the 28C128 lists protect"
exit 0
