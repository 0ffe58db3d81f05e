# Every file Tarn writes follows the rules of the shell's ">": links are written
# through (the kernel's protection of links in sticky folders kept), a file the user may
# not write is refused, one with no write bit even for root; a FIFO nobody reads is
# refused at once; a file is never both the trace, the input, the output or the
# --socket file; a read checks its output before the chip; the --socket file is written
# back only when the chip changed; a full or closed standard output is an error.
. "$(dirname "$0")/batch_lib.bash"
cd "$E2E_DIR"
chmod 0755 "$E2E_DIR"

inode() { stat -c %i "$1"; }
# as_user UID CMD...: the command as an unprivileged user (only when run as root).
as_user() { local uid=$1; shift; setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"; }
ROOT=0; [ "$(id -u)" = 0 ] && ROOT=1

head -c 8192 /dev/urandom > chip.bin
batch 0 --socket=27C64:chip.bin read 27c64 want.bin
cmp -s chip.bin want.bin || fail "the socket file was not read back"

# ---- Links: written through, the link stays --------------------------------------
mkdir real
echo old > real/target.bin
ln -s real/target.bin link.bin
ln -s real/new.bin dangling.bin
for name in link dangling; do
  batch 0 --socket=27C64:chip.bin read 27c64 $name.bin
  [ -L $name.bin ] || fail "$name.bin is no longer a link"
done
cmp -s real/target.bin want.bin || fail "the link's target was not written"
cmp -s real/new.bin want.bin || fail "the dangling link's target was not created"

# ---- Files the user may not write -----------------------------------------------
echo old > ro.bin; chmod 0444 ro.bin
batch 2 --socket=27C64:chip.bin read 27c64 ro.bin
err_has "cannot write ro.bin"
err_has "even for root"
[ "$(cat ro.bin)" = old ] || fail "the read-only file was replaced"
! grep -qF "reading chip" err || fail "the chip was read before the output was checked"
# Not yet there, in a folder that does not exist: refused before the chip action.
batch 2 --socket=27C64:chip.bin read 27c64 nodir/x.bin
err_has "cannot write nodir/x.bin: No such file or directory"
! grep -qF "reading chip" err || fail "the chip was read for an output that cannot be made"

if [ $ROOT = 1 ]; then
  U=64123
  mkdir -p user && chown $U:$U user && cp want.bin user/chip.bin && chown $U:$U user/chip.bin
  # A file of another user that is not writable for this one.
  echo old > user/theirs.bin; chmod 0644 user/theirs.bin
  status=0; (cd user && as_user $U "$TARN" --socket=27C64:chip.bin read 27c64 theirs.bin >out 2>err) || status=$?
  [ "$status" = 2 ] || fail "another user's file gave status $status: $(cat user/err)"
  grep -qF "Permission denied" user/err || fail "no reason: $(cat user/err)"
  [ "$(cat user/theirs.bin)" = old ] || fail "another user's file was replaced"
  # A writable file in a folder the user may not change: written in place, and cut to
  # the chip's length (the old file is longer).
  mkdir fixed && head -c 10000 /dev/zero | tr '\0' o > fixed/open.bin && chmod 0666 fixed/open.bin
  before=$(inode fixed/open.bin)
  status=0; (cd user && as_user $U "$TARN" --socket=27C64:chip.bin read 27c64 ../fixed/open.bin >out 2>err) || status=$?
  [ "$status" = 0 ] || fail "a writable file in a read-only folder gave status $status: $(cat user/err)"
  cmp -s fixed/open.bin want.bin || fail "the file in the read-only folder was not written"
  [ "$(inode fixed/open.bin)" = "$before" ] || fail "the file in the read-only folder was replaced"
  ls -A fixed | grep -qvx open.bin && fail "something was left in the read-only folder: $(ls -A fixed)"
  # Another user's writable file in a sticky folder: no rename there, in place.
  mkdir sticky && chmod 1777 sticky && echo old > sticky/shared.bin && chmod 0666 sticky/shared.bin
  before=$(inode sticky/shared.bin)
  status=0; (cd user && as_user $U "$TARN" --socket=27C64:chip.bin read 27c64 ../sticky/shared.bin >out 2>err) || status=$?
  [ "$status" = 0 ] || fail "a shared file in a sticky folder gave status $status: $(cat user/err)"
  cmp -s sticky/shared.bin want.bin || fail "the shared file was not written"
  [ "$(inode sticky/shared.bin)" = "$before" ] || fail "the shared file was replaced"
  [ "$(stat -c %u sticky/shared.bin)" = 0 ] || fail "the shared file changed its owner"
  [ "$(ls -A sticky)" = shared.bin ] || fail "something was left in the sticky folder: $(ls -A sticky)"

  # A link another user planted in a sticky world-writable folder: with the kernel's
  # protection on, root does not follow it.
  old_protect=$(sysctl -n fs.protected_symlinks 2>/dev/null || echo none)
  if [ "$old_protect" != none ] && sysctl -qw fs.protected_symlinks=1 2>/dev/null; then
    trap 'sysctl -qw fs.protected_symlinks='"$old_protect"'; e2e_cleanup' EXIT
    echo precious > victim.bin
    as_user $U ln -s "$E2E_DIR/victim.bin" sticky/planted.bin
    batch 2 --socket=27C64:chip.bin read 27c64 sticky/planted.bin
    err_has "Permission denied"
    [ "$(cat victim.bin)" = precious ] || fail "root wrote through a planted link"
    status=0; "$TARN" --trace=sticky/planted.bin --socket=27C64:chip.bin blank 27c64 >out 2>err || status=$?
    [ "$status" != 0 ] || fail "the trace through a planted link was not refused"
    err_has "Permission denied"
    [ "$(cat victim.bin)" = precious ] || fail "the trace went through a planted link"
    sysctl -qw fs.protected_symlinks="$old_protect"
    trap e2e_cleanup EXIT
  else
    echo "skipped: fs.protected_symlinks cannot be set here"
  fi
else
  echo "skipped: the runs as another user need root"
fi

# ---- FIFOs and devices -----------------------------------------------------------
mkfifo fifo.bin
SECONDS=0
batch 2 --socket=27C64:chip.bin read 27c64 fifo.bin
err_has "cannot write fifo.bin: No such device or address"
[ $SECONDS -lt 5 ] || fail "a FIFO without a reader was waited for"
cat fifo.bin > from_fifo.bin &
reader=$!
batch 0 --socket=27C64:chip.bin read 27c64 fifo.bin
wait $reader
cmp -s from_fifo.bin want.bin || fail "the FIFO's reader did not get the chip"
batch 0 --socket=27C64:chip.bin read 27c64 /dev/null

# ---- One file, one role ----------------------------------------------------------
cp want.bin img.bin
mkdir -p sub
# args | file that must stay as it was ("" none) | file that must not appear ("" none)
while IFS='|' read -r args keep absent; do
  [ -n "$args" ] || continue
  rm -f fresh.bin
  # shellcheck disable=SC2086
  batch 2 $args
  err_has "one file cannot be both"
  [ -z "$keep" ] || cmp -s "$keep" want.bin || fail "$args changed $keep"
  [ -z "$absent" ] || [ ! -e "$absent" ] || fail "$args made $absent"
done <<'ROWS'
--trace=img.bin write 27c64 img.bin|img.bin|
--trace=./sub/../img.bin verify 27c64 img.bin|img.bin|
--trace=fresh.bin read 27c64 fresh.bin||fresh.bin
--trace=fresh.bin read 27c64 ./sub/../fresh.bin||fresh.bin
--socket=27C64:img.bin read 27c64 img.bin|img.bin|
--socket=27C64:img.bin --trace=img.bin|img.bin|
--socket=27C64:chip.bin write 27c64 chip.bin|chip.bin|
ROWS
# "-" is standard output, like /dev/stdout.
for out in - /dev/stdout; do
  status=0; "$TARN" --trace=img.bin --socket=27C64:chip.bin read 27c64 "$out" >>img.bin 2>err || status=$?
  [ "$status" = 2 ] || fail "trace and $out on one file gave status $status"
  cmp -s img.bin want.bin || fail "trace and $out on one file changed it"
done
# Standard output on a terminal or /dev/null is no file to lose.
batch 0 --trace=/dev/null --socket=27C64:chip.bin read 27c64 /dev/null

# ---- The --socket file is written back only when the chip changed -----------------
head -c 100 want.bin > short.bin
before=$(inode short.bin)
for command in "read 27c64 out.bin" "blank 27c64" "verify 27c64 out.bin"; do
  # shellcheck disable=SC2086
  (cd "$E2E_DIR" && "$TARN" --socket=27C64:short.bin $command >out 2>err) || true
  [ "$(inode short.bin)" = "$before" ] && [ "$(stat -c %s short.bin)" = 100 ] ||
    fail "$command rewrote the socket file"
done

# ---- Standard output full or closed ------------------------------------------------
for command in "id 29f040" "devices" "info 27c256" "--help" "--version" "--socket=27C64:chip.bin read 27c64 -"; do
  status=0
  # shellcheck disable=SC2086
  "$TARN" $command >/dev/full 2>err || status=$?
  [ "$status" = 2 ] || fail "$command onto /dev/full ended with $status"
  err_has "cannot write standard output: No space left on device"
done
for command in "devices" "--socket=27C64:chip.bin read 27c64 -"; do
  status=0
  # shellcheck disable=SC2086
  "$TARN" --trace=closed.vcd $command >&- 2>err || status=$?
  [ "$status" = 2 ] || fail "$command with standard output closed ended with $status"
  err_has "closed when Tarn started"
  ! [ -s closed.vcd ] || ! cmp -s <(head -c 8192 closed.vcd) want.bin || fail "the chip went into the trace"
done
# Nothing for standard output: closed descriptors are no error.
status=0; "$TARN" --socket=27C64 blank 27c64 <&- >&- 2>&- || status=$?
[ "$status" = 0 ] || fail "blank with 0, 1 and 2 closed ended with $status"
echo ok
