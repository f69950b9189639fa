#!/usr/bin/env bash
# Whole-process time and peak memory of tarvex-cli on hostile documents, each
# at a base size n and at 2n, so that growth faster than the input shows up:
#
#   style-repeat   one rule repeated R times for E elements (rules x elements)
#   selector-list  one block for a long list of selectors that match nothing
#   entity-class   a class attribute that is an entity of many class names
#   opacity-rects  full-canvas rectangles with opacity .5 at 4000 x 4000
#   empty-20000    an empty 20000 x 20000 picture (n = 10000, 2n = 20000 sides)
#
# For each family it prints wall time and peak resident memory at n and 2n and
# their ratios; a ratio well above 2 means the cost grows faster than the input.
#
# Usage: benchmarks/hostile-inputs.sh [--cli PATH] [--work DIR] [--only FAMILY]
#   --cli   the tarvex-cli to measure (default build/bin/tarvex-cli, a Release build)
#   --work  scratch folder (default: a new temporary one, removed afterwards)
#   --only  run one family
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli="$root/build/bin/tarvex-cli"
work=""
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no tarvex-cli at $cli (build first: bash scripts/build.sh)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

# repeat TEXT COUNT: TEXT written COUNT times.
repeat() { python3 -c 'import sys; sys.stdout.write(sys.argv[1] * int(sys.argv[2]))' "$1" "$2"; }

# generate FAMILY SCALE FILE: writes the document of FAMILY at SCALE (1 or 2).
generate() {
  local family=$1 k=$2 file=$3
  case "$family" in
    style-repeat)
      { printf '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>'
        repeat 'rect{fill:red}' $((20000 * k))
        printf '</style>'
        repeat '<rect width="5" height="5"/>' $((5000 * k))
        printf '</svg>'; } > "$file" ;;
    selector-list)
      { printf '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>.a'
        repeat ',.x' $((20000 * k))
        printf '{'
        repeat 'fill:red;' $((6000 * k))
        printf '}</style><rect width="5" height="5"/></svg>'; } > "$file" ;;
    entity-class)
      { printf '<!DOCTYPE svg [<!ENTITY c "'
        python3 -c 'import sys; print(" ".join("c%d" % i for i in range(int(sys.argv[1]))), end="")' $((500 * k))
        printf '">]><svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>'
        python3 -c 'import sys; print("".join(".c%d{fill:#%06x}" % (i, i) for i in range(int(sys.argv[1]))), end="")' $((500 * k))
        printf '</style>'
        repeat '<rect class="&c;" width="5" height="5"/>' $((100 * k))
        printf '</svg>'; } > "$file" ;;
    opacity-rects)
      { printf '<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000">'
        repeat '<rect width="4000" height="4000" fill="red" opacity=".5"/>' $((50 * k))
        printf '</svg>'; } > "$file" ;;
    empty-20000)
      printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"/>' $((10000 * k)) $((10000 * k)) > "$file" ;;
  esac
}

# measure FILE: "seconds peak-KiB" of one tarvex-cli run converting FILE.
measure() {
  local dir
  dir=$(dirname "$1")
  /usr/bin/time -o "$dir/time.txt" -f '%e %M' "$cli" --dest "$dir/png" "$dir" "$(basename "$1")" \
    >/dev/null 2>&1 || true
  tail -n 1 "$dir/time.txt"
}

printf '%-14s %10s %10s %10s %10s %8s %8s\n' family "n s" "n MiB" "2n s" "2n MiB" "time x" "mem x"
for family in style-repeat selector-list entity-class opacity-rects empty-20000; do
  [ -n "$only" ] && [ "$only" != "$family" ] && continue
  results=()
  for k in 1 2; do
    dir="$work/$family-$k"
    mkdir -p "$dir"
    generate "$family" "$k" "$dir/doc.svg"
    results+=("$(measure "$dir/doc.svg")")
    rm -rf "$dir/png"
  done
  read -r t1 m1 <<<"${results[0]}"
  read -r t2 m2 <<<"${results[1]}"
  python3 - "$family" "$t1" "$m1" "$t2" "$m2" <<'EOF'
import sys
family, t1, m1, t2, m2 = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
ratio = lambda a, b: "%.2f" % (b / a) if a > 0 else "-"
print("%-14s %10.2f %10.1f %10.2f %10.1f %8s %8s" % (family, t1, m1 / 1024, t2, m2 / 1024, ratio(t1, t2), ratio(m1, m2)))
EOF
done
