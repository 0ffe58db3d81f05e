# Results a script can trust: reads compared over several passes (a flaky byte found,
# the majority kept), the CRC-32 and SHA-1 of the image as other tools compute them,
# and --json read back by a JSON parser for every command.
. "$(dirname "$0")/batch_lib.bash"
cd "$E2E_DIR"

# sums FILE: "crc32 XXXXXXXX  sha1 ..." of FILE, computed by Python's zlib and hashlib.
sums() {
  python3 -c 'import sys, zlib, hashlib
data = open(sys.argv[1], "rb").read()
print("crc32 %08x  sha1 %s" % (zlib.crc32(data), hashlib.sha1(data).hexdigest()))' "$1"
}
# byte_at FILE ADDRESS: the byte as two upper-case hex digits.
byte_at() { od -An -tx1 -j "$2" -N1 "$1" | tr -d ' \n' | tr a-f A-F; }

# A flaky byte in every family that has the fault: found by --passes=3 with the bits
# that moved and each pass's value, status 1, and the file holds the value two of the
# three passes read (the stored one: the fault inverts the bits on every second read).
# device | size | address | mask | the address as printed
while IFS='|' read -r device size address mask shown; do
  [ -n "$device" ] || continue
  pattern_bytes 5 "$size" > "chip-$device.bin"
  stored="$(byte_at "chip-$device.bin" $((address)))"
  moved="$(printf '%02X' $((0x$stored ^ mask)))"
  batch 1 read "$device" out.bin --passes=3 --socket="$device:chip-$device.bin" \
    --sim-fault=flaky:"$(printf %X "$address")":"$(printf %X "$mask")"
  err_has "$shown: bits $(printf '0x%02X' "$mask") moved, passes read 0x$stored 0x$moved 0x$stored"
  err_has "unstable read: 1 address"
  [ "$(grep -c 'moved, passes read' err)" = 1 ] || fail "$device: more than the flaky byte: $(cat err)"
  cmp -s out.bin "chip-$device.bin" || fail "$device: the file is not the majority of the passes"
  # One pass sees nothing wrong; a verify over two passes meets the inverted read.
  batch 0 read "$device" one.bin --socket="$device:chip-$device.bin" --sim-fault=flaky:$(printf %X "$address"):$(printf %X "$mask")
  cp "chip-$device.bin" "want-$device.bin"  # the --socket file is no input of the same run
  batch 1 verify "$device" "want-$device.bin" --passes=2 --socket="$device:chip-$device.bin" \
    --sim-fault=flaky:$(printf %X "$address"):$(printf %X "$mask")
  err_has "verify failed"
done <<'CASES'
27C256|32768|0x0123|0x14|0x0123
2732|4096|0x0FFF|0x80|0x0FFF
28C256|32768|0x7000|0x01|0x7000
29F010|131072|0x1ABCD|0xFF|0x1ABCD
AT29C256|32768|0x0040|0x42|0x0040
28F010|131072|0x00002|0x08|0x00002
24C02|256|0x10|0x81|0x0010
93C46|128|0x7F|0x3C|0x007F
CASES

# Two passes that disagree are a tie: the lower value goes into the file, whether it is
# the first pass's (0x21 stored, 0xDE next) or the second's (0xC3 stored, 0x3C next).
pattern_bytes 6 256 > tie.bin
printf '\x21\xC3' | dd of=tie.bin bs=1 seek=5 conv=notrunc status=none
batch 1 read 24c02 out.bin --passes=2 --socket=24C02:tie.bin --sim-fault=flaky:5:FF --sim-fault=flaky:6:FF
[ "$(byte_at out.bin 5)" = 21 ] || fail "a tie kept $(byte_at out.bin 5) at 5, not the lower value 21"
[ "$(byte_at out.bin 6)" = 3C ] || fail "a tie kept $(byte_at out.bin 6) at 6, not the lower value 3C"

# Many unstable addresses: the first 20 each on a line, then how many more.
flaky=()
for a in $(seq 0 24); do flaky+=(--sim-fault=flaky:$a:1); done
batch 1 read 24c02 out.bin --passes=3 --socket=24C02:tie.bin "${flaky[@]}"
[ "$(grep -c 'moved, passes read' err)" = 20 ] || fail "not 20 lines: $(cat err)"
err_has "... and 5 more"
err_has "unstable read: 25 addresses"

# A clean chip: status 0, and the sums of read, write and verify are those of the file
# (sha1sum agrees with Python); --quiet keeps the result line.
pattern_bytes 8 32768 > clean.bin
want="$(sums clean.bin)"
[ "${want##*sha1 }" = "$(sha1sum clean.bin | cut -d' ' -f1)" ] || fail "the two tools disagree"
batch 0 read 27c256 dump.bin --passes=3 --socket=27C256:clean.bin --quiet
[ "$(cat out)" = "$want" ] || fail "read printed '$(cat out)', not '$want'"
[ ! -s err ] || fail "read --quiet printed $(cat err)"
batch 0 write 28c256 clean.bin
[ "$(cat out)" = "$want" ] || fail "write printed '$(cat out)', not '$want'"
cp clean.bin socket.bin
batch 0 verify 27c256 clean.bin --passes=2 --socket=27C256:socket.bin
[ "$(cat out)" = "$want" ] || fail "verify printed '$(cat out)', not '$want'"
# A HEX file: the sums are of its bytes as the image holds them, from the offset on.
head -c 1000 clean.bin > part.bin
objcopy -I binary -O ihex part.bin part.hex
batch 0 write 28c256 part.hex --offset=100
[ "$(cat out)" = "$(sums part.bin)" ] || fail "write at an offset printed $(cat out)"
# Read to "-": the image alone on standard output, the result line on standard error.
batch 0 read 27c256 - --socket=27C256:clean.bin --quiet
cmp -s out clean.bin || fail "read - did not put the image alone on standard output"
[ "$(cat err)" = "$want" ] || fail "read - printed '$(cat err)' on standard error"
# A PIC: the bytes of the binary layout a read writes, whatever the file's format.
batch 0 read 16f84 pic.hex
batch 0 read 16f84 pic.bin
[ "$(cat out)" = "$(sums pic.bin)" ] || fail "PIC read printed $(cat out), the binary file has $(sums pic.bin)"
batch 0 verify 16f84 pic.hex
[ "$(cat out)" = "$(sums pic.bin)" ] || fail "PIC verify printed $(cat out)"

# Usage: --passes takes a number from 1, and only read and verify take it; --json and
# an image on standard output are refused together, with nothing on standard output.
batch 2 read 27c256 out.bin --passes=0
batch 2 read 27c256 out.bin --passes=x3
batch 2 write 27c256 clean.bin --passes=2
err_has "--passes has no use in a write"
batch 2 read 27c256 - --json
[ ! -s out ] || fail "read - --json printed $(cat out)"
batch 2 --sim-fault=flaky:5:1 read 16f84 out.bin
err_has "has no fault 'flaky'"

# --json on every command: each line of standard output is a JSON object; the outcome
# and the status agree with the exit status; the fields a command fills are there.
# status | arguments | Python condition on the object j (all of its lines: js)
check_json() {
  python3 - "$@" <<'PY' || fail "--json: $(cat out)"
import json, sys
status, cond = int(sys.argv[1]), sys.argv[2]
lines = open("out").read().splitlines()
js = [json.loads(l) for l in lines]
assert js, "no output"
j = js[0]
if len(js) == 1 and "status" in j:
    assert j["status"] == status, ("status", j["status"], status)
    assert j["outcome"] in ("ok", "failed", "unstable")
    assert (j["outcome"] == "ok") == (status == 0), j["outcome"]
assert eval(cond), cond
PY
}
printf 'crc=%s\nsha=%s\n' "$(python3 -c 'import zlib;print("%08x"%zlib.crc32(open("clean.bin","rb").read()))')" \
  "$(sha1sum clean.bin | cut -d' ' -f1)" > sums.txt
. ./sums.txt
cp clean.bin socket.bin
while IFS='|' read -r status args cond; do
  [ -n "$status" ] || continue
  read -r -a words <<<"$args"
  batch "$status" --json "${words[@]}"
  check_json "$status" "$cond"
done <<CASES
0|devices 27c|len(js) > 3 and all(d["name"].startswith("27C") and "commands" in d for d in js)
0|devices 28c256|[d["commands"] for d in js] == [["read", "write", "verify", "blank", "protect", "unprotect"]]
0|info 29f010|j["device"] == "29F010" and j["size"] == 131072 and len(j["info"]["wiring"]) == 3
0|check|j["command"] == "check" and j["device"] is None and j["failure"] is None
0|read 27c256 dump.bin --socket=27C256:socket.bin|j["crc32"] == "$crc" and j["sha1"] == "$sha" and j["passes"] == 1 and j["board_seconds"] > 0 and j["wall_seconds"] > 0
1|read 27c256 dump.bin --socket=27C256:socket.bin --passes=3 --sim-fault=flaky:123:14|j["outcome"] == "unstable" and j["unstable"] == [{"address": 0x123, "bits": 0x14, "values": [j["unstable"][0]["values"][0], j["unstable"][0]["values"][0] ^ 0x14, j["unstable"][0]["values"][0]]}] and j["failure"] is None
0|write 27c256 clean.bin --socket=27C256:socket.bin --no-blank-check|j["crc32"] == "$crc" and j["sha1"] == "$sha" and "id" not in j
0|verify 27c256 clean.bin --socket=27C256:socket.bin|j["command"] == "verify" and j["sha1"] == "$sha"
1|verify 27c256 clean.bin --socket=27C256:socket.bin --sim-fault=stuck-low:1234:FF|j["failure"]["what"] == "verify failed" and j["failure"]["address"] == 0x1234 and j["failure"]["chip"] == 0 and j["failure"]["file"] == int("$(byte_at clean.bin $((0x1234)))", 16)
0|blank 29f010|j["command"] == "blank" and "crc32" not in j
0|erase 29f010|j["id"]["manufacturer"] == 1 and j["id"]["device"] == 0x20 and j["id"]["match"] == "match"
0|id 28f010|j["id"] == {"manufacturer": 0x89, "device": 0xB4, "match": "match", "message": j["id"]["message"]}
1|id 29f040 --sim-fault=wrong-id:01:20|j["id"]["match"] == "mismatch" and "ID check" in j["failure"]["message"]
1|blank 27c256 --socket=27C256:socket.bin|j["failure"]["what"] == "not blank" and j["failure"]["address"] == 0
2|read 27c265 out.bin|j["failure"]["message"].startswith("unknown device") and j["device"] == "27c265"
3|--sim-fault=no-board check|"no board" in j["failure"]["message"]
CASES
echo ok
