#!/usr/bin/env bash
# Whole-process time and peak memory of tarvex-cli on hostile documents, each
# at a base size n and at 2n, so that growth faster than the input shows up:
#
#   style-repeat   one rule repeated R times for E elements (rules x elements)
#   selector-list  one block for a long list of selectors that match nothing
#   selector-groups  40000 rules of three new selectors each (1.3 MB at n)
#   entity-class   a class attribute that is an entity of many class names
#   entity-nested  nested entities making class attributes of 100000 names each
#                  (5 KB of file at n)
#   entity-big     entity-nested padded with a comment to 2.8 MB at n, so that
#                  the budgets, which grow with the file, are large
#   opacity-rects  full-canvas rectangles with opacity .5 at 4000 x 4000
#   nested-text    250 nested groups with opacity .5 around texts of 12000
#                  characters (5 texts at n, 125 KB at 2n): each group takes
#                  the bounds of the texts inside it
#   nested-effects 40 nested viewports inside a group whose filter has no
#                  primitives, then 40 nested groups with clip path and mask,
#                  around 2000 rectangles (4000 at 2n): every level takes the
#                  bounds of what it holds
#   empty-20000    an empty 20000 x 20000 picture (n = 10000, 2n = 20000 sides)
#
# For each family it prints wall time and peak resident memory at n and 2n and
# their ratios; a ratio well above 2 means the cost grows faster than the input.
# A run that failed (exit status not 0, as when it ran out of the address space
# it was given, or was stopped after 300 s) is marked "!" after its memory figure.
#
# Usage: benchmarks/hostile-inputs.sh [--cli PATH] [--work DIR] [--only FAMILY] [--limit-mib N]
#   --cli        the tarvex-cli to measure (default build/bin/tarvex-cli, a Release build)
#   --work       scratch folder (default: a new temporary one, removed afterwards)
#   --only       run one family
#   --limit-mib  address space each run may take (default 4096), so that an
#                older build measured on these inputs cannot exhaust the machine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli="$root/build/bin/tarvex-cli"
work=""
only=""
limit_mib=4096
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --limit-mib) limit_mib=$2; shift 2 ;;
    -h|--help) sed -n '2,25p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no tarvex-cli at $cli (build first: bash scripts/build.sh)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }
command -v prlimit >/dev/null || { echo "needs prlimit (util-linux)" >&2; exit 2; }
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
    selector-groups)
      { printf '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>'
        python3 -c 'import sys; print("".join(".a%d,.b%d,.c%d{fill:red}" % (i, i, i) for i in range(int(sys.argv[1]))), end="")' $((40000 * k))
        printf '</style><rect class="a1 b2 c3" width="5" height="5"/></svg>'; } > "$file" ;;
    entity-class)
      { printf '<!DOCTYPE svg [<!ENTITY c "'
        python3 -c 'import sys; print(" ".join("c%d" % i for i in range(int(sys.argv[1]))), end="")' $((500 * k))
        printf '">]><svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>'
        python3 -c 'import sys; print("".join(".c%d{fill:#%06x}" % (i, i) for i in range(int(sys.argv[1]))), end="")' $((500 * k))
        printf '</style>'
        repeat '<rect class="&c;" width="5" height="5"/>' $((100 * k))
        printf '</svg>'; } > "$file" ;;
    entity-nested|entity-big)
      { printf '<!DOCTYPE svg [<!ENTITY e0 "c c c c c c c c c c ">'
        for i in 1 2 3 4; do printf '<!ENTITY e%d "%s">' "$i" "$(repeat "&e$((i - 1));" 10)"; done
        printf ']><svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><style>.c{'
        repeat 'fill:red;' 40
        printf '}</style>'
        repeat '<rect class="&e4;" width="5" height="5"/>' $((5 * k))
        if [ "$family" = entity-big ]; then printf '<!--'; repeat x $((2800000 * k)); printf -- '-->'; fi
        printf '</svg>'; } > "$file" ;;
    opacity-rects)
      { printf '<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000">'
        repeat '<rect width="4000" height="4000" fill="red" opacity=".5"/>' $((50 * k))
        printf '</svg>'; } > "$file" ;;
    nested-text)
      { printf '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">'
        repeat '<g opacity=".5">' 250
        repeat "<text y=\"20\">$(repeat 'Hello world ' 1000)</text>" $((5 * k))
        repeat '</g>' 250
        printf '</svg>'; } > "$file" ;;
    nested-effects)
      { printf '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">'
        printf '<filter id="none"><desc/></filter><clipPath id="c"><rect width="64" height="64"/></clipPath>'
        printf '<mask id="m"><rect width="64" height="64" fill="#fff"/></mask><g filter="url(#none)">'
        repeat '<svg>' 40
        repeat '<g clip-path="url(#c)" mask="url(#m)">' 40
        repeat '<rect x="8" y="8" width="48" height="48" rx="4"/>' $((2000 * k))
        repeat '</g>' 40
        repeat '</svg>' 40
        printf '</g></svg>'; } > "$file" ;;
    empty-20000)
      printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"/>' $((10000 * k)) $((10000 * k)) > "$file" ;;
  esac
}

# measure FILE: "seconds peak-KiB status" of one tarvex-cli run converting FILE.
measure() {
  local dir
  dir=$(dirname "$1")
  prlimit --as=$((limit_mib * 1024 * 1024)) \
    /usr/bin/time -o "$dir/time.txt" -f '%e %M %x' timeout 300 "$cli" --dest "$dir/png" "$dir" "$(basename "$1")" \
    >/dev/null 2>&1 || true
  tail -n 1 "$dir/time.txt"
}

printf '%-14s %10s %10s %10s %10s %8s %8s\n' family "n s" "n MiB" "2n s" "2n MiB" "time x" "mem x"
for family in style-repeat selector-list selector-groups entity-class entity-nested entity-big opacity-rects nested-text nested-effects empty-20000; do
  [ -n "$only" ] && [ "$only" != "$family" ] && continue
  results=()
  for k in 1 2; do
    dir="$work/$family-$k"
    mkdir -p "$dir"
    generate "$family" "$k" "$dir/doc.svg"
    results+=("$(measure "$dir/doc.svg")")
    rm -rf "$dir/png"
  done
  read -r t1 m1 x1 <<<"${results[0]}"
  read -r t2 m2 x2 <<<"${results[1]}"
  python3 - "$family" "$t1" "$m1" "$x1" "$t2" "$m2" "$x2" <<'EOF'
import sys
family = sys.argv[1]
t1, m1, x1, t2, m2, x2 = float(sys.argv[2]), int(sys.argv[3]), sys.argv[4], float(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
ratio = lambda a, b: "%.2f" % (b / a) if a > 0 else "-"
mib = lambda m, x: "%.1f%s" % (m / 1024, "" if x == "0" else "!")
print("%-14s %10.2f %10s %10.2f %10s %8s %8s" % (family, t1, mib(m1, x1), t2, mib(m2, x2), ratio(t1, t2), ratio(m1, m2)))
EOF
done
