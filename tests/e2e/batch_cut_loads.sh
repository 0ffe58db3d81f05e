# Sector loads that the system cuts: rehearsed on the simulated board with
# --sim-fault=preempt (the board's clock jumps before one byte's strobe), and on the
# real-board path through the ppdev stand-in, which sleeps inside one write strobe.
# Either way the sector is loaded again, the chip verifies and stderr counts the
# reload. The 28C's protection sequences the same way, through a socket file. Then
# tarn check --timing through the stand-in and on the simulated board.
. "$(dirname "$0")/batch_lib.bash"
: "${TARN_BUILD:?TARN_BUILD must name the build directory}"
SHIM="$TARN_BUILD/test_tools/libfake_ppdev.so"
[ -f "$SHIM" ] || fail "test tools not built in $TARN_BUILD/test_tools"
cd "$E2E_DIR"
pattern_bytes 21 4096 > image.bin

# The simulated chips: the whole file verified after the cut sector was loaded again.
while read -r device address jump; do
  [ -n "$device" ] || continue
  batch 0 --sim-fault=preempt:"$address":"$jump" write "$device" image.bin
  err_has "1 sector load cut by the system and loaded again"
  err_has "comparing chip"
done <<'CASES'
at29c256 45 2000
at29c010a 101 500
at29c040a 3FF 30000
CASES
# Without the fault nothing is said about loads.
batch 0 write at29c256 image.bin
! grep -q "cut by the system" err || fail "a write without a cut load reported one: $(cat err)"

# The 28C protection sequences, the chip kept in a socket file with its protection
# mark beside it. The first strobe at 5555 opens a sequence, so a jump before it cuts
# nothing; one before the strobe at 2AAA (0AAA on the 28C65) cuts the sequence after
# its first byte: it is sent again, and the chip ends as the command asks.
pattern_bytes 23 3000 > eeprom.bin
while read -r device first second; do
  [ -n "$device" ] || continue
  socket="--socket=$device:$device.chip"
  batch 0 "$socket" write "$device" eeprom.bin
  batch 0 "$socket" protect "$device"
  [ -e "$device.chip.protected" ] || fail "$device: protect left no mark"
  cp "$device.chip" before.chip
  batch 0 "$socket" --sim-fault=preempt:"$first":200 unprotect "$device"
  ! grep -q "cut by the system" err || fail "$device: a jump before the first command byte cut the sequence: $(cat err)"
  batch 0 "$socket" protect "$device"
  batch 0 "$socket" --sim-fault=preempt:"$second":200 unprotect "$device"
  err_has "tarn: 1 protection sequence cut by the system and sent again"
  err_has "plain writes take again"
  [ ! -e "$device.chip.protected" ] || fail "$device: the chip is still protected after the resent sequence"
  cmp -s before.chip "$device.chip" || fail "$device: unprotect changed the contents"
  batch 0 "$socket" write "$device" eeprom.bin
  # The enable sequence, cut and sent again: a plain write is refused afterwards; the
  # count is in --json.
  batch 0 "$socket" --json --sim-fault=preempt:"$second":200 protect "$device"
  grep -q '"cut_loads_reloaded":1[,}]' out || fail "$device: --json lacks the count: $(cat out)"
  err_has "1 protection sequence cut by the system and sent again"
  [ -e "$device.chip.protected" ] || fail "$device: the resent enable sequence left no mark"
  batch 1 "$socket" write "$device" eeprom.bin
  err_has "software data protection is on"
  # write --unprotect with the sequence cut: written and compared.
  batch 0 "$socket" --sim-fault=preempt:"$second":5000 write --unprotect "$device" eeprom.bin
  err_has "1 protection sequence cut by the system and sent again"
  err_has "comparing chip"
done <<'CASES'
28C256 5555 2AAA
28C65 1555 0AAA
28C040 5555 2AAA
CASES
# Where a 28C has no sequence for the fault to reach, it is refused.
while IFS='|' read -r args message; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  batch 2 $args
  err_has "$message"
done <<'CASES'
--sim-fault=preempt:2AAA:200 write 28C256 eeprom.bin|reaches a write of the 28C256 only through its protection sequences
--sim-fault=preempt:0AAA:200 write 28C128 eeprom.bin|--sim-fault=preempt on a 28C is for the 28C65, 28C256, 28C010 and 28C040
--sim-fault=preempt:2AAA:200 read 28C256 out.bin|--sim-fault=preempt has no use in a read of the 28C256
--sim-fault=preempt:8000:200 unprotect 28C256|beyond the chip
CASES

# The real-board path: the stand-in sleeps 3 ms inside the strobe of 0x85, in the
# AT29C256's sector at 0x80. The stand-in reads 0xFF everywhere, so a file of 0xFF
# verifies; its ID codes are not the chip's, hence --force.
head -c 256 /dev/zero | tr '\0' '\377' > ff.bin
: > parport0
LOG="$E2E_DIR/ppdev.log"
status=0
LD_PRELOAD="$SHIM" FAKE_PPDEV_LOG="$LOG" FAKE_PPDEV_READ=FF FAKE_PPDEV_STALL=85 FAKE_PPDEV_STALL_US=3000 \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  "$TARN" --port=parport --lpt1=parport0 --force --yes write at29c256 ff.bin >out 2>err || status=$?
[ "$status" = 0 ] || fail "the write through the stand-in ended with $status: $(cat err)"
# Other loads may be cut by this machine as well: at least the one.
err_match "^tarn: [0-9]+ sector loads? cut by the system and loaded again$"
# The record, one token a strobe (its address) or a quiet time of 10 ms or more (W).
strobes="$(tr -d '\0' < "$LOG" | sed -n 's/^S\(.....\)..$/\1/p; s/^W.*/W/p' | tr '\n' ' ')"
# The sector at 0x80 was loaded up to its end, then, after a write cycle's wait, the
# prefix and the whole sector once more, and the next sector followed after a wait.
reload="000BF W 05555 02AAA 05555 $(printf '%05X ' $(seq 128 191))W"
case "$strobes" in
  *"$reload"*) ;;
  *) fail "the record does not show the sector at 0x80 loaded again: $strobes" ;;
esac
[ "$(grep -o '00085' <<<"$strobes" | wc -l)" -ge 2 ] || fail "0x85 was strobed once only"
[ "$(tr -d '\0' < "$LOG" | grep '^C' | tail -n 1)" = C09 ] || fail "the board was not left idle"

# check --timing through the stand-in: the loop-back test, then the measurement with
# the socket unpowered throughout; real-time scheduling is refused by the stand-in.
# Each access costs 1 us, as on a real port, which keeps the record small.
rm -f "$LOG"
status=0
LD_PRELOAD="$SHIM" FAKE_PPDEV_LOG="$LOG" FAKE_PPDEV_ACCESS_NS=1000 \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  "$TARN" --port=parport --lpt1=parport0 check --timing >out 2>err || status=$?
[ "$status" = 0 ] || fail "check --timing through the stand-in ended with $status: $(cat err)"
out_has "board: answers on lpt1"
grep -qE "^timing without real-time scheduling: [0-9]+ accesses in [0-9.]+ s, [0-9.]+ us each; largest gap [0-9.]+ us; [0-9]+ gaps over 140 us$" out ||
  fail "no figures without real-time scheduling: $(cat out)"
out_has "timing with real-time scheduling: not available here"
grep -qE "^Without real-time scheduling: " out || fail "no verdict: $(cat out)"
# After the loop-back test no write powers the socket: the measurement's writes all
# come after the last powered one.
powered_after="$(tr -d '\0' < "$LOG" | awk '/^C0[4-7C-F]$/ {last=NR} END {print last+0}')"
total="$(tr -d '\0' < "$LOG" | wc -l)"
[ $((total - powered_after)) -gt 100000 ] || fail "the socket was powered during the measurement"
[ "$(tr -d '\0' < "$LOG" | grep '^C' | tail -n 1)" = C09 ] || fail "the board was not left idle"

# On the simulated board: its own figures, said to be the simulated board's.
batch 0 check --timing
grep -qE "^timing on the simulated board: [0-9]+ accesses in 2.00 s, 1.00 us each; largest gap 1.0 us; 0 gaps over 140 us$" out ||
  fail "the simulated figures: $(cat out)"
out_has "These are the simulated board's figures"
# With --json standard output holds the object alone; the figures go to standard error.
batch 0 --json check --timing
python3 -c 'import json, sys; d = json.load(open("out")); sys.exit(d["command"] != "check" or d["status"] != 0)' ||
  fail "check --timing --json: standard output is not the result object: $(cat out)"
grep -qF "These are the simulated board's figures" err || fail "check --timing --json: no figures on stderr"
batch 2 --timing blank 27c256
err_has "--timing has no use in a blank of the 27C256 (it goes with check)"
echo ok
