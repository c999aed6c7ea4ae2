#!/usr/bin/env bash
# retries.sh <ctest's LastTest.log>: the tests of that run that passed only
# on a retry, as the tail of a summary line ("; 2 only on a second try: A, B";
# nothing when every test that passed did so at once). ctest logs every try
# of a test as its own record: "<n>/<total> Test: <name>", the command, the
# output, then "Test Passed." or "Test Failed." and the end time. Only a
# failed try makes the next one a retry: runs the caller repeats on purpose
# (--repeat until-fail:N) are no retries.
set -euo pipefail
log=${1:?usage: retries.sh <LastTest.log>}
[ -f "$log" ] || exit 0
awk '
  function ordinal(n) {
    return n == 2 ? "second" : n == 3 ? "third" : n "th"
  }
  # A record starts with its "Test:" line right before "Command:" and ends
  # with the name'"'"'s "end time" line; its result is the last result line
  # before that, after whatever the test itself printed.
  /^[0-9]+\/[0-9]+ Test: / { header = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", header); next }
  /^Command: / && header != "" { name = header; result = ""; header = ""; next }
  { header = "" }
  /^Test (Passed|Failed)\.$/ { result = $0; next }
  name != "" && index($0, "\"" name "\" end time: ") == 1 && result != "" {
    if (!(name in fails)) { order[++count] = name; fails[name] = 0 }
    passed[name] = (result == "Test Passed.")
    if (!passed[name]) fails[name]++
    name = ""
  }
  END {
    for (i = 1; i <= count; i++) {
      n = order[i]
      if (!passed[n] || fails[n] < 1) continue
      t = fails[n] + 1
      if (total[t]++ == 0) { kinds[++kind_count] = t; names[t] = n }
      else names[t] = names[t] ", " n
    }
    # Fewest tries first: "second" before "third".
    for (i = 1; i <= kind_count; i++)
      for (j = i + 1; j <= kind_count; j++)
        if (kinds[j] < kinds[i]) { k = kinds[i]; kinds[i] = kinds[j]; kinds[j] = k }
    for (i = 1; i <= kind_count; i++) {
      t = kinds[i]
      printf "; %d only on a %s try: %s", total[t], ordinal(t), names[t]
    }
  }
' "$log"
