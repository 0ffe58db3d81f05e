# A 16F84 through the menus with a program assembled by gpasm: programmed, then read
# back over a different image; the configuration window follows each image, the compare
# tells the two apart, and a HEX save of the read holds the assembled words. Then a
# 12C508 with its configuration word.
E2E_TIMEOUT="${E2E_TIMEOUT:-60}"
. "$(dirname "$0")/tmux_lib.bash"

cd "$E2E_DIR"
# asm_file NAME CONFIG WORDS... : a program with four instructions at 0, the given data
# words at 0x200, a jump in the last word and three data EEPROM bytes.
asm_file() {
  local name="$1" config="$2" first="$3"
  shift 3
  cat > "$name.asm" <<ASM
        list    p=16f84
        __config $config
        org     0
start   movlw   $first
        movwf   0x0C
        incf    0x0C, f
        goto    start
        org     0x200
        dw      $1, $2, $3
        org     0x3FF
        goto    start
        org     0x2100
        de      $4, $5, $6
        end
ASM
  gpasm -o "$name.hex" "$name.asm" > /dev/null || fail "gpasm failed on $name.asm"
}
# XT oscillator, power-up timer on (bit 3 clear on the 16F84), watchdog off, no protection
asm_file prog 0x3FF1 0x5A 0x1234 0x0000 0x2ABC 0x11 0x22 0xFE
# HS oscillator, watchdog on, power-up timer off
asm_file other 0x3FFE 0xA5 0x0F0F 0x3FFF 0x0001 0x99 0x00 0x42

# A 12C508 program: gpasm puts its configuration word at byte address 0x1FFE.
# Internal RC oscillator, watchdog and master clear off, not protected.
cat > p12.asm <<'ASM'
        list    p=12c508
        __config 0x0FEA
        org     0
start   movlw   0x5A
        tris    6
        goto    start
        end
ASM
gpasm -o p12.hex p12.asm > /dev/null || fail "gpasm failed on p12.asm"

# program_words HEX: the words of the program, configuration and data EEPROM areas of
# HEX at the addresses that prog.hex defines, as Intel HEX text.
program_words() {
  srec_cat "$1" -intel -crop -within prog.hex -intel -crop 0 0x800 0x400E 0x4010 0x4200 0x4280 \
    -o - -intel -disable=exec-start-address
}

# expect_config CP PWRT WDT OSC [SECOND]: the PIC conf status window shows these
# values; SECOND names the second line (the 12C50x show "Master Clear").
expect_config() {
  wait_for "PIC conf status"
  local now
  now="$(screen)"
  for line in "CodeProtect: $1" "${5:-PowerUpTimer}: $2" "WatchDogTimer: $3" "OscillatorTyp: $4"; do
    grep -qF "$line" <<< "$now" || fail "configuration window lacks '$line'"
  done
}

start_tarn
wait_started
select_device 16F84 16F84

load_file h prog.hex
expect_config NO YES NO XT
act p
expect_done

load_file h other.hex
expect_config NO NO YES HS
act r
wait_for "buffer: PicDump"
expect_config NO YES NO XT
act m
expect_done
save_file x dump
diff <(program_words dump.hex) <(program_words prog.hex) || fail "the saved read lacks the program words"

load_file h other.hex
act m
wait_for "verifying PIC program area"
wait_for "error"
press Space
wait_gone "verifying PIC"

# 12C508: the file's configuration word is burnt, ClearBuffer brings back the erased
# word, a read brings the burnt one back, and the HEX save puts it at 0x1FFE again.
select_device 12C50X 12C508 12C508
load_file h p12.hex
expect_config NO NO NO iRC "Master Clear"
act p
expect_done
act b
wait_for "buffer: empty"
expect_config NO YES YES eRC "Master Clear"
act r
wait_for "buffer: PicDump"
expect_config NO NO NO iRC "Master Clear"
act m
expect_done
save_file x dump12
words_of() { srec_cat "$1" -intel -crop -within p12.hex -intel -o - -intel -disable=exec-start-address; }
diff <(words_of dump12.hex) <(words_of p12.hex) || fail "the saved 12C508 read lacks the program or configuration words"
echo ok
