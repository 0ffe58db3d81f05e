# Every pull-down, every Device submenu and the PIC settings menu, reached by keys.
. "$(dirname "$0")/tmux_lib.bash"

start_tarn
wait_started

keys f
for item in Loadfile LoadBin LoadHexIN LoadHexS1 LoadHexS3 Savebuffer SavebufheX Viewbuffer \
            Exit About; do
  wait_for "$item"
done

keys Right
wait_gone SavebufheX
wait_for AT29Cxxx

# Device entries 1 to 12; entries 6 and 7 select a PIC at once, the others open a
# submenu whose last item shows only there.
submenu_last_item=("24C512" "27C040" "28C040" "28F040" "29F040" "" "" "12C509" "16C622" \
                   "93C66" "27010" "AT29C040  (512)")
for i in $(seq 0 11); do
  [ "$i" -eq 0 ] || keys Down
  last="${submenu_last_item[$i]}"
  [ -n "$last" ] || continue
  keys Enter
  wait_for "$last"
  keys Escape
  wait_gone "$last"
done

# 16C84 (entry 6), then its settings menu from Progsettings.
keys Up Up Up Up Up Up Enter
wait_for "16C84"
keys Right
wait_for "PICSettings"
keys s
wait_for "PUpTimer/MCLR"
wait_for "WatchDogTimer"
keys Escape
wait_for "PIC conf status"
wait_for "OscillatorTyp: RS"

keys Right
for item in Read Program Checkempty CoMpare EraseF28 EraseF29 ErasePIC ClearBuffer \
            CheckSumBuf "ID Code 29C" "Erase 29C"; do
  wait_for "$item"
done
keys Right
wait_gone CheckSumBuf
for item in Lpt1 lpt2 Testhardware ReadBreak; do wait_for "$item"; done

keys Escape
wait_gone Testhardware
keys Escape
wait_for "really Quit?"
keys y
[ "$(wait_exit)" = 0 ] || fail "quit did not exit with 0"
echo ok
