# Progress of the batch mode on standard error: one line a phase when it is not a
# terminal, nothing but errors with --quiet, and on a terminal a bar redrawn in place
# with the percentage, the bytes and the time left, without escape codes.
. "$(dirname "$0")/batch_lib.bash"
cd "$E2E_DIR"
pattern_bytes 3 32768 > image.bin

batch 0 --socket=27C256:chip.bin write 27c256 image.bin
[ "$(cat err)" = "tarn: reading chip: 32768 bytes
tarn: programming chip: 32768 bytes
tarn: verifying chip: 32768 bytes
tarn: comparing chip: 32768 bytes" ] || fail "progress without a terminal: $(cat err)"
# Standard output holds the result line alone.
grep -qv '^crc32 [0-9a-f]\{8\}  sha1 [0-9a-f]\{40\}$' out && fail "progress went to standard output"
batch 0 --socket=27C256:chip.bin --quiet verify 27c256 image.bin
[ ! -s err ] || fail "--quiet printed $(cat err)"
batch 1 --socket=27C256:chip.bin --quiet --sim-fault=stuck-low:5:FF verify 27c256 image.bin
[ "$(cat err)" = "tarn: verify failed at 0x0005: chip 0x00, file 0x$(od -An -tx1 -j5 -N1 image.bin | tr -d ' ' | tr a-f A-F)" ] ||
  fail "--quiet failure: $(cat err)"

# On a terminal (tmux), in real time so that the bar can be seen moving. Everything the
# pane receives is kept in raw; the command starts once that is set up.
cat > run.sh <<SCRIPT
cd '$E2E_DIR'
while [ ! -e go ]; do sleep 0.05; done
'$TARN' --socket=27C256:chip.bin --realtime read 27c256 back.bin
echo "ended with \$?"
sleep 60
SCRIPT
e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 100 -y 10 "sh run.sh"
e2e_tmux pipe-pane -t "$E2E_SESSION" -o "cat >> '$E2E_DIR/raw'"
touch go
E2E_TIMEOUT=30
deadline=$((SECONDS + E2E_TIMEOUT))
moving=""
until shows -F "ended with"; do
  [ $SECONDS -lt $deadline ] || fail "the read did not end"
  if shows -E 'reading chip \[#*\.+\] +[0-9]{1,2}% [0-9]+/32768 bytes, [0-9]+:[0-9]{2} left'; then
    moving=yes
  fi
  sleep 0.05
done
[ -n "$moving" ] || fail "the bar was never seen part way"
shows -F "reading chip [########################] 100% 32768/32768 bytes, 0:00 left" ||
  fail "no full bar at the end: $(screen)"
grep -qF "ended with 0" <<<"$(screen)" || fail "the read failed: $(screen)"
[ "$(screen | grep -c 'reading chip')" = 1 ] || fail "the bar took more than one line"
grep -q $'\r' raw || fail "the bar is not redrawn with carriage returns"
! grep -q $'\e' raw || fail "escape codes on the terminal: $(od -c raw | head)"
cmp -s image.bin back.bin || fail "the read on the terminal gave other bytes"

# Narrow terminals: the bar fits, so one read leaves one line (and not one a redraw as
# a bar wider than the terminal does, wrapping before its carriage return).
for width in 40 60; do
  e2e_tmux kill-server 2>/dev/null || true
  rm -f go
  cat > narrow.sh <<SCRIPT
cd '$E2E_DIR'
while [ ! -e go ]; do sleep 0.05; done
'$TARN' --realtime read 27c64 small.bin >result.txt
echo "ended with \$?"
sleep 60
SCRIPT
  e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x "$width" -y 60 "sh narrow.sh"
  touch go
  deadline=$((SECONDS + E2E_TIMEOUT))
  until shows -F "ended with"; do
    [ $SECONDS -lt $deadline ] || fail "the read at $width columns did not end"
    sleep 0.05
  done
  lines="$(screen | grep -c .)"
  [ "$lines" = 2 ] || fail "at $width columns the read left $lines lines: $(screen)"
  screen | grep -q '^reading chip.* 100%' || fail "no bar at $width columns: $(screen)"
  while IFS= read -r line; do
    [ "${#line}" -lt "$width" ] || fail "a line fills the $width columns: '$line'"
  done <<<"$(screen)"
done
echo ok
