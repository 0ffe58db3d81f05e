# Shared helpers of the batch-mode end-to-end tests, on top of tmux_lib.bash: Tarn run
# with a command in the test's directory, its exit status checked, and test files made
# by the outside tools.
. "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

# batch STATUS ARG...: tarn ARG... in $E2E_DIR, standard output in out, standard error in
# err; fails unless it ended with STATUS.
batch() {
  local want=$1 got=0
  shift
  (cd "$E2E_DIR" && "$TARN" "$@" >out 2>err) || got=$?
  [ "$got" = "$want" ] || fail "tarn $* ended with $got, not $want: $(cat "$E2E_DIR/err")"
}

# err_has TEXT / out_has TEXT: the last run's standard error / output holds TEXT;
# err_match REGEX: a line of its standard error matches.
err_has() { grep -qF -- "$1" "$E2E_DIR/err" || fail "stderr lacks '$1': $(cat "$E2E_DIR/err")"; }
err_match() { grep -qE -- "$1" "$E2E_DIR/err" || fail "stderr does not match '$1': $(cat "$E2E_DIR/err")"; }
out_has() { grep -qF -- "$1" "$E2E_DIR/out" || fail "stdout lacks '$1': $(cat "$E2E_DIR/out")"; }

# make_image KIND SRC OUT: the binary SRC as a file of KIND, made by the outside tools:
#   bin                    SRC itself
#   hex-srec_cat, s1-srec_cat, s2-srec_cat, s3-srec_cat
#   hex-objcopy, srec-objcopy (S1/S2/S3 as objcopy chooses), s3-objcopy
make_image() {
  local kind=$1 src=$2 out=$3
  case $kind in
    bin) cp "$src" "$out" ;;
    hex-srec_cat) srec_cat "$src" -binary -o "$out" -intel -obs=16 ;;
    s1-srec_cat) srec_cat "$src" -binary -o "$out" -motorola -address-length=2 ;;
    s2-srec_cat) srec_cat "$src" -binary -o "$out" -motorola -address-length=3 ;;
    s3-srec_cat) srec_cat "$src" -binary -o "$out" -motorola -address-length=4 ;;
    hex-objcopy) objcopy -I binary -O ihex "$src" "$out" ;;
    srec-objcopy) objcopy -I binary -O srec "$src" "$out" ;;
    s3-objcopy) objcopy -I binary -O srec --srec-forceS3 "$src" "$out" ;;
    *) fail "no image kind $kind" ;;
  esac
}

# same_where_defined A B: the Intel HEX file B holds what A holds at every address A
# defines (B may define more).
same_where_defined() {
  local ranges
  ranges="$(srec_info "$1" -intel | sed -n 's/^\(Data:\)\{0,1\} *\([0-9A-F]*\) - \([0-9A-F]*\)$/0x\2 0x\3/p' |
    while read -r from to; do echo "$from $((to + 1))"; done)"
  [ -n "$ranges" ] || return 1
  # shellcheck disable=SC2086
  srec_cat "$2" -intel -crop $ranges -o "$2.defined" -intel >>tool.log 2>&1 &&
    srec_cmp "$1" -intel "$2.defined" -intel >>tool.log 2>&1
}

# all_ff FILE FROM: the bytes of FILE from offset FROM on are all 0xFF.
all_ff() {
  [ "$(tail -c +$(($2 + 1)) "$1" | LC_ALL=C tr -d '\377' | wc -c)" = 0 ]
}
