#!/usr/bin/env bash
# Time of one large conversion: each drawing painted into 2560 x 1920 pixels
# (keeping its proportions) by tarvex-cli and by an earlier build, with
# hyperfine (a few warm-up runs, then at least ten).
# Usage: benchmarks/corpus/single.sh BASE_CLI [CLI] [CORPUS_DIR] [NAME...]
#   BASE_CLI  the tarvex-cli to compare with (built from an earlier commit)
#   CLI       default build/bin/tarvex-cli
#   NAME      drawings of CORPUS_DIR/large (default five with gradients,
#             blur, many paths and large flat areas)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
base=${1:?usage: single.sh BASE_CLI [CLI] [CORPUS_DIR] [NAME...]}
cli=${2:-$root/build/bin/tarvex-cli}
corpus=${3:-${TMPDIR:-/tmp}/tarvex-corpus}
shift $(( $# < 3 ? $# : 3 ))
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(cards-oxygen.svg cards-dondorf.svg wallpaper-spacefun.svg
                                 wallpaper-joy-inksplat.svg clipart-bamboo_01.svg)
command -v hyperfine >/dev/null || { echo "needs hyperfine" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "cores: $(getconf _NPROCESSORS_ONLN), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in "${names[@]}"; do
  hyperfine -N --warmup 3 --min-runs 10 --export-json "$work/$name.json" \
    -n base "$base --size 2560x1920 --dest $work/base $corpus/large $name" \
    -n current "$cli --size 2560x1920 --dest $work/current $corpus/large $name" > /dev/null
  python3 - "$work/$name.json" "$name" <<'PY'
import json, sys
r = {x['command']: x for x in json.load(open(sys.argv[1]))['results']}
b, c = r['base'], r['current']
print('%-30s base %6.1f ms +- %4.1f   current %6.1f ms +- %4.1f   %.2fx faster' % (
    sys.argv[2], 1000 * b['mean'], 1000 * b['stddev'], 1000 * c['mean'], 1000 * c['stddev'], b['mean'] / c['mean']))
PY
done
