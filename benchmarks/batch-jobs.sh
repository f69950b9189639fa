#!/usr/bin/env bash
# Whole-folder conversions in one process with several jobs against one job.
#
# Gathers icons from the installed icon themes (Adwaita, breeze, Papirus,
# hicolor: the first N of each theme's sorted list, together 4 x N files) and
# converts the folder with one tarvex-cli at 400 % and one quendle-cli with
# every size, each with -j 1 and with the given job counts; reports wall time,
# CPU time, peak memory, page faults and context switches (voluntary and
# involuntary; GNU time) of each run, best of --runs, and checks that every run
# wrote the same files as -j 1.
#
# Usage: benchmarks/batch-jobs.sh [--bin DIR] [--count N] [--src DIR] [--scale P] [--jobs "8 15"]
#                                 [--runs R] [--work DIR]
#   --bin    folder of tarvex-cli and quendle-cli (default build/bin; a Release build)
#   --count  icons per theme (default 100)
#   --src    a folder of SVG files to convert instead of the theme icons (it is
#            copied into the scratch folder), such as the corpus of benchmarks/corpus
#   --scale  tarvex-cli's scale in per cent (default 400)
#   --jobs   job counts to compare with -j 1 (default "8 15")
#   --runs   runs of each, the fastest reported (default 3)
#   --work   scratch folder (default: a new temporary one, removed afterwards)
# Installs time and the icon themes with apt-get when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/benchmarks/common.sh"
bin="$root/build/bin"
count=100
source=""
scale=400
jobs="8 15"
runs=3
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --src) source=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
for program in tarvex-cli quendle-cli; do
  [ -x "$bin/$program" ] || { echo "no $program in $bin (build first: bash scripts/build.sh)" >&2; exit 2; }
done

missing=()
[ -x /usr/bin/time ] || missing+=(time)
[ -d /usr/share/icons/Adwaita/scalable ] || missing+=(adwaita-icon-theme)
[ -d /usr/share/icons/breeze ] || missing+=(breeze-icon-theme)
[ -d /usr/share/icons/Papirus ] || missing+=(papirus-icon-theme)
install_packages "${missing[@]}"

if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
src="$work/icons"
rm -rf "$src"
mkdir -p "$src"
if [ -n "$source" ]; then
  cp "$source"/*.svg "$src/"
fi
for theme in Adwaita breeze Papirus hicolor; do
  [ -z "$source" ] && [ -d "/usr/share/icons/$theme" ] || continue
  (cd "/usr/share/icons/$theme" && find . -name '*.svg' -type f -size +1k | LC_ALL=C sort | sed -n "1,${count}p") |
    while IFS= read -r rel; do
      rel=${rel#./}
      cp "/usr/share/icons/$theme/$rel" "$src/$theme-${rel//\//-}"
    done
done
files=$(ls "$src" | wc -l)
echo "$files icons; $(getconf _NPROCESSORS_ONLN) cores; best of $runs runs"

# run LABEL OUTDIR COMMAND...: prints wall s, CPU s, peak MB, minor page faults and
# context switches of the fastest run.
run() {
  local label=$1 out=$2
  shift 2
  local best="" line
  for _ in $(seq "$runs"); do
    rm -rf "$out"
    line=$(/usr/bin/time -f '%e %U %S %M %R %w %c' "$@" 2>&1 >/dev/null | tail -1)
    read -r wall user sys rss faults vcs ics <<<"$line"
    if [ -z "$best" ] || awk "BEGIN{exit !($wall < ${best%% *})}"; then
      best="$wall $(awk "BEGIN{printf \"%.2f\", $user + $sys}") $sys $((rss / 1024)) $faults $vcs $ics"
    fi
  done
  read -r wall cpu sys mb faults vcs ics <<<"$best"
  printf '%-28s wall %6.2f s  cpu %6.2f s (sys %5.2f)  peak %5d MB  faults %7d  switches %6d + %d\n' \
    "$label" "$wall" "$cpu" "$sys" "$mb" "$faults" "$vcs" "$ics"
  echo "$wall" >"$work/last-wall"
}

compare() {
  local program=$1 dest=$2
  shift 2
  run "$program -j 1" "$src/$dest" "$bin/$program" -j 1 "$@" "$src"
  local base
  base=$(cat "$work/last-wall")
  rm -rf "$work/ref" && mv "$src/$dest" "$work/ref"
  for j in $jobs; do
    run "$program -j $j" "$src/$dest" "$bin/$program" -j "$j" "$@" "$src"
    echo "  speed-up $(awk "BEGIN{printf \"%.2f\", $base / $(cat "$work/last-wall")}")x;" \
      "same files as -j 1: $(diff -rq "$work/ref" "$src/$dest" >/dev/null && echo yes || echo NO)"
  done
}

compare tarvex-cli png --scale "$scale"
compare quendle-cli ico --sizes 32,48,64,128,256
