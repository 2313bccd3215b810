#!/usr/bin/env bash
# Lists every test of the last ctest run in BUILD_DIR that failed at first and passed on a
# later try (ctest --repeat until-pass), from ctest's own log. Prints nothing when none did.
#   retried-tests.sh BUILD_DIR
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  # A test'"'"'s own output may hold any text: skip it.
  /^Output:$/ { inOutput = 1; next }
  /^<end of output>$/ { inOutput = 0; next }
  inOutput { next }
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); next }
  /^Test Passed\.$/ {
    if (name in failures && !(name in listed)) { listed[name] = 1; order[++count] = name }
    next
  }
  /^Test (Failed|Not Run)/ || /^\*\*\*/ { if (name != "") failures[name]++; next }
  END {
    if (count == 0) exit
    printf "\nPassed only on a later try (a fault to find, not to retry): %d\n", count
    for (i = 1; i <= count; ++i) printf "\t%s (failed %d time%s first)\n", order[i], failures[order[i]], (failures[order[i]] > 1 ? "s" : "")
  }
' "$log"
