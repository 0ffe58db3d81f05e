# File/Exit writes tarnset.dat in the working directory, also when nothing changed;
# an unwritable file costs a message and the program still exits with 0.
. "$(dirname "$0")/tmux_lib.bash"

settings() {
  printf 'port= %s\nburn= 30\nexpress= 1\nfast= 0\ne8751= 0\nc89= 0\ncheck_code= 85\n' "$1"
}

run_exit() {  # run_exit KEYS...: keys before File/Exit
  rm -f "$E2E_DIR/status"
  start_tarn
  wait_started
  if [ $# -gt 0 ]; then
    keys "$@"
    wait_for "lpt: lpt2"
    keys Escape
    wait_gone "Testhardware"
  fi
  keys f
  wait_for "SavebufheX"
  keys e
  [ "$(wait_exit)" = 0 ] || fail "File/Exit did not exit with 0"
  e2e_tmux kill-session -t "$E2E_SESSION"
}

run_exit
diff <(settings 378) "$E2E_DIR/tarnset.dat" || fail "default settings file"

run_exit o 2
diff <(settings 278) "$E2E_DIR/tarnset.dat" || fail "settings file with lpt2"

rm -f "$E2E_DIR/tarnset.dat" "$E2E_DIR/status"
mkdir "$E2E_DIR/tarnset.dat"  # cannot be opened as a file, not even by root
start_tarn
wait_started
keys f
wait_for "SavebufheX"
keys e
wait_for "unable to open file tarnset.dat"
[ "$(wait_exit)" = 0 ] || fail "exit with an unwritable settings file"
echo ok
