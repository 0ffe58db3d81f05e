# The README's examples run as they stand: the transcript of the batch commands gives
# the output it shows, and the script that programs a set of chips counts a chip that
# fails its write or its verify (a fault on one chip of the simulated board), and runs
# on a real board (the ppdev stand-in).
. "$(dirname "$0")/batch_lib.bash"
: "${TARN_SRC:?TARN_SRC must name the source tree}" "${TARN_BUILD:?TARN_BUILD must name the build directory}"
README="$TARN_SRC/README.md"
cd "$E2E_DIR"
mkdir -p bin
ln -sf "$TARN" bin/tarn.real

# ---- The transcript: each "$ command" gives the lines under it ----
head -c 4096 /dev/zero | tr '\0' '\075' > image.bin
srec_cat image.bin -binary -o image.hex -intel >>tool.log 2>&1
sed -n '/^    \$ tarn --socket=27C256:chip.bin write/,/^$/p' "$README" | sed '/^$/d; s/^    //' > shown.txt
[ -s shown.txt ] || fail "no transcript in the README"
{
  echo 'PATH="$PWD/bin:$PATH"; ln -sf tarn.real bin/tarn; s=0'
  grep '^\$ ' shown.txt | sed 's/^\$ //' | while IFS= read -r command; do
    printf "printf '%%s\\\\n' %q; (exit \$s); %s 2>&1; s=\$?\n" "\$ $command" "$command"
  done
} > transcript.sh
sh transcript.sh > ran.txt 2>&1
diff -u shown.txt ran.txt >&2 || fail "the README's transcript differs from what Tarn prints"

# ---- The script ----
sed -n '/^# program-all DEVICE FILE COUNT/,/^```$/p' "$README" | sed '$d' > program-all
[ -s program-all ] || fail "no program-all script in the README"
rm -f bin/tarn
# A tarn for the script on the simulated board: chip N in its own socket file, and the
# fault of FAULT_CHIP on its FAULT_COMMAND.
cat > bin/tarn <<'WRAP'
#!/bin/sh
command=write
for a; do case $a in write|verify) command=$a ;; esac; done
[ "$command" = write ] && echo x >> writes
n=$(wc -l < writes)
fault=
[ "$n" = "$FAULT_CHIP" ] && [ "$command" = "$FAULT_COMMAND" ] && fault=--sim-fault=stuck-low:0x10
args=
for a; do
  [ "$a" = --port=parport ] && a="--socket=27C256:chip$n.bin"
  args="$args '$a'"
done
eval "exec \"\$(dirname \"\$0\")/tarn.real\" $fault $args"
WRAP
chmod +x bin/tarn
# fault on chip | on its | status | what the script prints
while IFS='|' read -r chip command status lines; do
  [ -n "$chip" ] || continue
  rm -f writes chip*.bin
  got=0
  FAULT_CHIP=$chip FAULT_COMMAND=$command PATH="$PWD/bin:$PATH" sh program-all 27c256 image.bin 3 > said 2>err || got=$?
  [ "$got" = "$status" ] || fail "program-all with a fault on chip $chip's $command ended with $got: $(cat said err)"
  IFS=';' read -r -a want <<<"$lines"
  for w in "${want[@]}"; do grep -qxF -- "$w" said || fail "program-all did not say '$w': $(cat said)"; done
done <<'ROWS'
2|verify|1|chip 1: ok;chip 2: FAILED, put it aside;chip 3: ok;1 of 3 failed
3|write|1|chip 2: ok;chip 3: FAILED, put it aside;1 of 3 failed
0|write|0|chip 1: ok;chip 2: ok;chip 3: ok;0 of 3 failed
ROWS

# On a real board: the ppdev stand-in answers the board check, an erased chip reads
# back 0xFF, and a file of 0xFF programs and verifies.
SHIM="$TARN_BUILD/test_tools/libfake_ppdev.so"
[ -f "$SHIM" ] || fail "test tools not built in $TARN_BUILD/test_tools"
: > parport0
cat > bin/tarn <<WRAP
#!/bin/sh
export ASAN_OPTIONS="\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}verify_asan_link_order=0"
LD_PRELOAD='$SHIM' FAKE_PPDEV_LOG='$E2E_DIR/ppdev.log' FAKE_PPDEV_READ=FF exec '$E2E_DIR/bin/tarn.real' --lpt1=parport0 "\$@"
WRAP
head -c 1024 /dev/zero | tr '\0' '\377' > erased.bin
got=0
PATH="$PWD/bin:$PATH" sh program-all 27c64 erased.bin 1 > said 2>err < /dev/null || got=$?
[ "$got" = 0 ] || fail "program-all on the real board ended with $got: $(cat said err)"
grep -qxF "chip 1: ok" said || fail "program-all on the real board: $(cat said)"
grep -qF "DIP switches for the 27C64" err || fail "the real board's run printed no switches: $(cat err)"
echo ok
