# A traced AT29C040A write on the real-board path, through the ppdev stand-in that
# watches the port thread: inside a sector load (from the first strobe of its
# protected-write prefix to the strobe of its last byte) the thread makes no call that
# may block, no read or write system call and blocks nowhere, while the trace writer
# writes the file beside it; and the trace holds every register change. The widest gap
# between two strobes of a load is printed as a figure: this machine is shared, so a
# limit on it would fail by chance.
. "$(dirname "$0")/batch_lib.bash"
: "${TARN_BUILD:?TARN_BUILD must name the build directory}"
SHIM="$TARN_BUILD/test_tools/libfake_ppdev.so"
[ -f "$SHIM" ] || fail "test tools not built in $TARN_BUILD/test_tools"
cd "$E2E_DIR"
# The stand-in's log on a memory file system, where a fault on a page of its mapping
# never waits for a disk.
LOG_DIR="$(mktemp -d /dev/shm/tarn-e2e-XXXXXX 2>/dev/null || mktemp -d "$E2E_DIR/log-XXXXXX")"
trap 'rm -rf "$LOG_DIR"; e2e_cleanup' EXIT
LOG="$LOG_DIR/ppdev.log"
SECTOR=256
SECTORS=128
# The stand-in reads 0xFF everywhere: a file of 0xFF verifies; --force for its ID.
head -c $((SECTOR * SECTORS)) /dev/zero | tr '\0' '\377' > ff.bin
: > parport0
status=0
LD_PRELOAD="$SHIM" FAKE_PPDEV_LOG="$LOG" FAKE_PPDEV_READ=FF FAKE_PPDEV_CALLS=1 \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  "$TARN" --port=parport --lpt1=parport0 --trace=t.vcd --force --yes write AT29C040A ff.bin >out 2>err ||
  status=$?
[ "$status" = 0 ] || fail "the traced write through the stand-in ended with $status: $(cat err)"
err_has "comparing chip: $((SECTOR * SECTORS)) bytes"
tr -d '\0' < "$LOG" > log.txt
[ "$(grep '^C' log.txt | tail -n 1)" = C09 ] || fail "the board was not left idle"

# The loads: the prefix 5555 AA, 2AAA 55, 5555 A0, then the sector's bytes at
# consecutive addresses. Between two strobes of a load: the calls named (X lines),
# the read/write system calls the kernel counted, voluntary and involuntary switches,
# the trace writer's writes, page faults, and the time.
grep -E '^[TX]' log.txt | awk -v sector=$SECTOR '
  /^X/ { calls[nt + 1] = calls[nt + 1] " " substr($0, 2); next }
  /^T/ { nt++; key[nt] = substr($1, 2); gap[nt] = $2; rw[nt] = $3; vol[nt] = $4
         invol[nt] = $5; other[nt] = $6; faults[nt] = $7 }
  function hex(h,   i, v) {
    v = 0
    for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789ABCDEF", substr(h, i, 1)) - 1
    return v
  }
  END {
    for (s = 1; s + 2 <= nt; s++) {
      if (key[s] != "05555AA" || key[s + 1] != "02AAA55" || key[s + 2] != "05555A0") continue
      first = hex(substr(key[s + 3], 1, 5))
      for (i = 0; i < sector; i++)
        if (hex(substr(key[s + 3 + i], 1, 5)) != first + i) { misgrouped++; break }
      loads++
      if (seen[first]++) resent++
      end = s + 2 + sector
      for (i = s + 1; i <= end; i++) {
        named_list = named_list calls[i]
        sys += rw[i]; blocked += vol[i]; preempted += invol[i]; written += other[i]; faulted += faults[i]
        if (other[i] > 0) writing[s] = 1
        if (gap[i] > widest) widest = gap[i]
        if (invol[i] == 0 && gap[i] > widest_own) widest_own = gap[i]
      }
      s = end
    }
    for (a in seen) distinct++
    for (a in writing) loads_writing++
    printf "loads=%d\ndistinct=%d\nresent=%d\nmisgrouped=%d\n", loads, distinct, resent, misgrouped
    printf "named=%d\ncalls=%s\nsyscalls=%d\nvoluntary=%d\npreempted=%d\n", split(named_list, x, " "), named_list, sys, blocked, preempted
    printf "writer_writes=%d\nloads_writing=%d\nfaults=%d\n", written, loads_writing, faulted
    printf "widest_us=%.1f\nwidest_unpreempted_us=%.1f\n", widest / 1000, widest_own / 1000
  }' > loads.txt
figure() { sed -n "s/^$1=//p" loads.txt; }
[ "$(figure distinct)" = $SECTORS ] && [ "$(figure misgrouped)" = 0 ] &&
  [ "$(figure loads)" = $((SECTORS + $(figure resent))) ] || fail "the loads are not the file's sectors: $(cat loads.txt)"
# What the port thread must not do inside a load, whatever the machine does meanwhile.
[ "$(figure named)" = 0 ] || fail "calls inside sector loads:$(figure calls)"
[ "$(figure syscalls)" = 0 ] || fail "read/write system calls inside sector loads: $(figure syscalls)"
[ "$(figure voluntary)" = 0 ] || fail "the port thread blocked inside sector loads $(figure voluntary) times"
# The file was written while the loads ran: without it the counts above prove nothing.
[ "$(figure writer_writes)" -gt 0 ] || fail "no write of the trace happened during a load: $(cat loads.txt)"

# The trace is complete: a header, a last line that ends, every change of the
# control register's four lines the port saw, and every write strobe. Of line_d0..
# line_d2 the port saw at most two idle states more (38 changes of line_d0 each: the
# address register shifted to 0), which the port writes itself as it closes, after the
# trace; a lost stretch of the trace lacks thousands.
head -c 200 t.vcd | grep -q '^\$timescale 1 ns \$end$' || fail "the trace has no header"
[ "$(tail -c 1 t.vcd | od -An -c | tr -d ' ')" = '\n' ] || fail "the trace ends inside a line"
LC_ALL=C grep -E '^[01][ACDEFGH]$' t.vcd | awk '
  { n[substr($0, 2)]++ }
  $0 == "1C" { driving = 1 } $0 == "0C" { driving = 0 }
  $0 == "1E" && driving { strobes++ } $0 == "1C" && strobe_high { strobes++ }
  $0 == "1E" { strobe_high = 1 } $0 == "0E" { strobe_high = 0 }
  END { for (id in n) print id, n[id]; print "strobes", strobes + 0 }' | sort > vcd_changes.txt
awk '
  function bits(reg, v, count, ids,   b, bit) {
    for (b = 0; b < count; b++) {
      bit = int(v / 2 ^ b) % 2
      if (!((reg b) in last) || last[reg b] != bit) n[substr(ids, b + 1, 1)]++
      last[reg b] = bit
    }
  }
  /^C/ { bits("c", index("0123456789ABCDEF", substr($0, 3, 1)) - 1, 4, "ACDE") }
  /^D/ { bits("d", index("0123456789ABCDEF", substr($0, 3, 1)) - 1, 3, "FGH") }
  /^T/ { strobes++ }
  END { for (id in n) print id, n[id]; print "strobes", strobes + 0 }' log.txt | sort > port_changes.txt
join port_changes.txt vcd_changes.txt | awk '
  $1 ~ /^[ACDE]$|^strobes$/ && $2 != $3 { bad = bad " " $1 }
  $1 ~ /^[FGH]$/ && ($3 > $2 || $2 - $3 > 76) { bad = bad " " $1 }
  END { if (bad != "") { print bad; exit 1 } }' > trace_gaps.txt ||
  fail "the trace lacks changes of$(cat trace_gaps.txt) (signal, port, trace): $(join port_changes.txt vcd_changes.txt | tr '\n' ' ')"
[ "$(wc -l < vcd_changes.txt)" = 8 ] || fail "the trace lacks signals: $(tr '\n' ' ' < vcd_changes.txt)"
# Its last state of the socket's supply is off.
[ "$(grep -E '^[01]D$' t.vcd | tail -n 1)" = 0D ] || fail "the trace ends with the socket powered"

echo "traced AT29C040A write, $SECTORS sectors: $(figure loads) loads ($(figure resent) sent again)"
echo "  inside the loads: $(figure named) calls that may block, $(figure syscalls) read/write system calls," \
  "$(figure voluntary) blocked; $(figure writer_writes) writes of the trace by its writer in $(figure loads_writing) loads;" \
  "preempted $(figure preempted) times; $(figure faults) page faults"
echo "  widest strobe gap inside a load: $(figure widest_us) us ($(figure widest_unpreempted_us) us in a stretch without preemption)"
echo "  trace $(stat -c %s t.vcd) bytes"
echo ok
