#!/usr/bin/env bash
# The start-up benchmark (a command, not a test): how long tovemo.exe takes
# from its process start to a painted main frame, under Wine. The program
# logs the moment in its "tovemo" log module (NSPR_LOG_MODULES=tovemo:4):
# "main frame: painted N ms after the process started", at the message
# loop's first idle moment with the frame visible (every paint of the frame
# and its children done). Each run also takes the wall time from the
# launch of the Wine loader to that line. The program runs on a profile of
# its own (the prefix's application-data folder points at
# $TOVEMO_CACHE/bench/startup-profile while the benchmark runs), with no
# automatic sign-in and no version check, and is closed with tovkill.exe
# after each run. The first run makes the profile and is not counted.
# The program's own part is from its entry point ("entry: N ms after the
# process started") to the painted frame; the line also gives the processor
# time the process had used by then (a figure that load on the machine
# changes less than the wall times) and the main thread's share of it:
# the process start to the painted frame less the main thread's processor
# time is the time that thread spent off the processor, waiting (on Wine's
# server above all, one round trip per request, and on other processes),
# or ready to run while the machine's processors were busy. The floor is Wine's own
# notepad.exe, started the same way in the same run, from the launch of the
# loader to its first window on the display (xdotool, installed when
# missing). TOVEMO_BENCH_RELEASE=1 times the release's stripped program
# folder (build/<target>/release/Tovemo) instead of the build's.
# TOVEMO_BENCH_RUNS sets the counted runs (default 7);
# TOVEMO_TARGET the target (default: i686 where it runs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../build.sh"

runs=${TOVEMO_BENCH_RUNS:-7}
bench=$TOVEMO_CACHE/bench
profile=$bench/startup-profile
logs=$bench/startup-logs

if [ -n "${TOVEMO_TARGET:-}" ]; then target=$TOVEMO_TARGET
elif can_run_32bit; then target=i686
else target=x86_64; fi

setup_machine
if ! command -v xdotool >/dev/null 2>&1; then
  log "installing xdotool"
  apt_update
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends \
    xdotool >"$TOVEMO_CACHE/apt-bench.log" 2>&1 || { tail -n 20 "$TOVEMO_CACHE/apt-bench.log"; die "installing xdotool failed"; }
fi
build_target "$target"
use_target "$target"

winpath() { local p=$1; echo "Z:${p//\//\\}"; }
folders=("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"
         "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders")
saved=()
restore_profile() {
  local i
  for i in 0 1; do
    if [ -n "${saved[$i]:-}" ]; then
      "$WINE" reg add "${folders[$i]}" /v AppData /t REG_EXPAND_SZ /d "${saved[$i]}" /f >/dev/null 2>&1 || true
    fi
  done
}
trap 'restore_profile; stop_session' EXIT
start_display
start_wine

mkdir -p "$profile/Tovemo" "$logs"
printf '[general]\r\nauto_sign_in=0\r\nauto_check_updates=0\r\n' >"$profile/Tovemo/tovemo.ini"
for i in 0 1; do
  saved[$i]=$("$WINE" reg query "${folders[$i]}" /v AppData 2>/dev/null | tr -d '\r' |
    awk '/AppData/ {sub(/.*REG_[A-Z_]*[ \t]+/, ""); print; exit}')
  "$WINE" reg add "${folders[$i]}" /v AppData /t REG_SZ /d "$(winpath "$profile")" /f >/dev/null
done

now_ms() { date +%s%3N; }
inside=() outside=() own=() floor=() processor=() offcpu=()
if [ "${TOVEMO_BENCH_RELEASE:-}" = 1 ]; then
  cmake --build "$TARGET_BUILD" --target tovemo_package >"$logs/package.log" 2>&1 || die "the release did not build: $logs/package.log"
  cd "$TARGET_BUILD/release/Tovemo"
else
  cd "$TARGET_BUILD/bin"
fi
for run in $(seq 0 "$runs"); do
  logfile=$logs/run-$run.log
  rm -f "$logfile"
  started=$(now_ms)
  NSPR_LOG_MODULES=tovemo:4 NSPR_LOG_FILE="$(winpath "$logfile")" "$WINE" tovemo.exe >/dev/null 2>&1 &
  program=$!
  line=
  for _ in $(seq 1 600); do
    line=$(grep -a -m1 'main frame: painted' "$logfile" 2>/dev/null || true)
    [ -n "$line" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.02
  done
  seen=$(now_ms)
  "$WINE" tovkill.exe >/dev/null 2>&1 || true
  wait "$program" 2>/dev/null || true
  [ -n "$line" ] || die "run $run: no painted main frame in $logfile"
  ms=$(echo "$line" | sed -E 's/.*painted ([0-9-]+) ms.*/\1/')
  cpu=$(echo "$line" | sed -nE 's/.*\(([0-9-]+) ms of processor time.*/\1/p')
  thread=$(echo "$line" | sed -nE 's/.* ([0-9-]+) ms of it on the main thread.*/\1/p')
  entry=$(grep -a -m1 'entry: ' "$logfile" | sed -E 's/.*entry: ([0-9-]+) ms.*/\1/')
  [ -n "$entry" ] || die "run $run: no entry line in $logfile"
  [ -n "$thread" ] || die "run $run: no main thread's processor time in $logfile"

  # The floor: notepad to its first window, then closed.
  note_started=$(now_ms)
  "$WINE" notepad.exe >/dev/null 2>&1 &
  notepad=$!
  window=
  for _ in $(seq 1 1500); do
    window=$(xdotool search --onlyvisible --name 'Notepad' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$notepad" 2>/dev/null || break
    sleep 0.01
  done
  note_seen=$(now_ms)
  kill "$notepad" 2>/dev/null || true
  wait "$notepad" 2>/dev/null || true
  [ -n "$window" ] || die "run $run: notepad showed no window"

  if [ "$run" = 0 ]; then
    log "warm-up run (makes the profile): $ms ms in the process, $((seen - started)) ms from the launch"
    continue
  fi
  inside+=("$ms")
  outside+=("$((seen - started))")
  own+=("$((ms - entry))")
  floor+=("$((note_seen - note_started))")
  processor+=("${cpu:-0}")
  offcpu+=("$((ms - $thread))")
  log "run $run: $((ms - entry)) ms the program's own, $ms ms in the process ($((ms - $thread)) ms of it the main thread off the processor), $((seen - started)) ms from the launch; notepad $((note_seen - note_started)) ms"
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }
printf '\nstart-up of tovemo.exe to a painted main frame (%s, %s, Wine, %s runs)\n' "$target" "$(pwd)" "$runs"
printf '  the program'"'"'s own part (entry point to painted frame): median %s ms  (runs: %s)\n' "$(median "${own[@]}")" "${own[*]}"
printf '  from the process start (GetProcessTimes):    median %s ms  (runs: %s)\n' "$(median "${inside[@]}")" "${inside[*]}"
printf '  processor time of the process at that moment: median %s ms  (runs: %s)\n' "$(median "${processor[@]}")" "${processor[*]}"
printf '  the main thread off the processor by then:   median %s ms  (runs: %s)\n' "$(median "${offcpu[@]}")" "${offcpu[*]}"
printf '  from the launch of the Wine loader:          median %s ms  (runs: %s)\n' "$(median "${outside[@]}")" "${outside[*]}"
printf '  floor: notepad.exe from the launch to its window: median %s ms  (runs: %s)\n' "$(median "${floor[@]}")" "${floor[*]}"
