# The exit statuses of the batch mode: 0 done, 1 the chip action failed, 2 usage,
# 3 board or port unusable, 128 + N after signal N with the socket unpowered.
. "$(dirname "$0")/batch_lib.bash"
cd "$E2E_DIR"
pattern_bytes 7 4096 > image.bin
head -c 256 /dev/zero > zeros.bin

# status | arguments | what standard error says
while IFS='|' read -r status args message; do
  [ -n "$status" ] || continue
  read -r -a words <<<"$args"
  batch "$status" "${words[@]}"
  [ -z "$message" ] || err_has "$message"
done <<'CASES'
0|devices 27c2|
0|--port=sim info at29c010a|
0|write 27c256 image.bin|
1|--sim-fault=empty-socket verify 27c256 image.bin|verify failed at 0x0000: chip 0xFF, file 0x
1|--sim-fault=never-erases erase 28f010|erase failed at 0x00000: chip 0x00, expected 0xFF
1|--sim-fault=stuck-high:10:1 erase 28f010|the zero pass before the erase failed at 0x00010: chip 0x01, expected 0x00
1|id 29f040 --sim-fault=wrong-id:01:20|is not a 29F040
1|--sim-fault=never-erases erase 29f010|erase failed: the chip did not finish erasing within 11 s
1|--sim-fault=stuck-high:10:1 write 29f010 zeros.bin|programming failed at 0x00010: chip 0x
1|--pin7=high write 24c16 zeros.bin|programming failed at 0x0000
2|--trace=/dev/full write 27c256 image.bin|cannot write the trace file /dev/full: No space left on device
1|--trace=/dev/full --sim-fault=stuck-high:10:1 write 27c256 zeros.bin|cannot write the trace file /dev/full: No space left on device
2|read 27c265 out.bin|unknown device '27c265'; close matches: 27C256
2|frobnicate 27c256|unknown command 'frobnicate'
2|write 27c256|too few words for the command: tarn write DEVICE FILE
2|write 27c256 missing.hex|missing.hex
2|erase 27c256|the 27C256 has no erase
2|--offset=100 write 24c16 image.bin|--offset is for the byte-wide parallel parts
2|--sim-fault=wrong-id:01:20 blank 27c256|the simulated 27C256 has no fault 'wrong-id'
2|devices nothing-like-this|no device fits
3|--lpt=2 read 27c256 out.bin|no board answers on lpt2: check its power and its connections
3|--sim-fault=no-board check|no board answers on lpt1
3|--port=parport --lpt1=/nonexistent/parport0 blank 27c256|/nonexistent/parport0
CASES
# Results on standard output, one item a line.
batch 0 check
[ "$(cat out)" = "board: answers on lpt1" ] || fail "check printed $(cat out)"
batch 0 id 28f010
[ "$(cat out)" = $'manufacturer: 0x89\ndevice: 0xB4\nmatch: Intel 28F010' ] || fail "id printed $(cat out)"

# A signal during a command: the socket is switched off, the socket file saved (with
# what was programmed so far), and the process ends by the signal.
pattern_bytes 9 8192 > big.bin
# (A background job of a script starts with SIGINT ignored: TERM and HUP it is.)
for signal in TERM HUP; do
  rm -f chip.bin trace.vcd
  "$TARN" --realtime --socket=27C64:chip.bin --trace=trace.vcd --no-blank-check write 27c64 big.bin 2>err &
  pid=$!
  deadline=$((SECONDS + 10))
  until grep -qF "programming chip" err; do
    [ $SECONDS -lt $deadline ] || fail "the write did not start: $(cat err)"
    sleep 0.05
  done
  # A second into the six the write takes in real time: bytes are programmed by then
  # even on a busy machine, and the write is far from its end.
  sleep 1
  kill -s "$signal" "$pid"
  status=0
  { wait "$pid"; } 2>/dev/null || status=$?
  [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal gave $status: $(cat err)"
  [ -s chip.bin ] || fail "SIG$signal: the socket file was not saved"
  ! cmp -s chip.bin <(head -c 8192 /dev/zero | LC_ALL=C tr '\0' '\377') ||
    fail "SIG$signal: the saved chip shows nothing of the write"
  ends="$(awk '
    $1 == "$var" { name[$4] = $5 }
    /^[01][^ ]$/ { v = substr($0, 1, 1); id = substr($0, 2); last[name[id]] = v }
    END { print last["vcc_on"] last["vpp_off"] }' trace.vcd)"
  [ "$ends" = 01 ] || fail "SIG$signal: the trace ends with vcc_on, vpp_off = $ends"
done
echo ok
