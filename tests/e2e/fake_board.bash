# The real-board path without hardware, for the scripts that source it after
# batch_lib.bash: the ppdev stand-in (SHIM), its log of every register write (LOG), an
# empty port file parport0 in the test's folder (the current folder from here on), and
# board COMMAND... to run a command with the stand-in preloaded, the status lines
# reading back FF.
: "${TARN_BUILD:?TARN_BUILD must name the build directory}"
SHIM="$TARN_BUILD/test_tools/libfake_ppdev.so"
[ -f "$SHIM" ] || fail "test tools not built in $TARN_BUILD/test_tools"
LOG="$E2E_DIR/ppdev.log"
cd "$E2E_DIR" || exit 1
: > parport0
board() { LD_PRELOAD="$SHIM" FAKE_PPDEV_LOG="$LOG" FAKE_PPDEV_READ=FF \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$@"; }
