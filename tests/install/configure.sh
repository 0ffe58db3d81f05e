# A build without tests, as make run makes it, configures without the test libraries
# and has no test targets.
. "$(dirname "$0")/install_lib.bash"

cmake -S "$TARN_SRC" -B "$SCRATCH/build" -DTARN_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  >"$SCRATCH/log" 2>&1 || fail "configure without the test libraries: $(cat "$SCRATCH/log")"
cmake --build "$SCRATCH/build" --target help >"$SCRATCH/targets"
grep -qx '\.\.\. tarn' "$SCRATCH/targets" || fail "no tarn target: $(cat "$SCRATCH/targets")"
! grep -q '^\.\.\. test_' "$SCRATCH/targets" || fail "test targets in a build without tests"
echo ok
