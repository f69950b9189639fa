#!/usr/bin/env bash
# Times `xmllint --stream --noout` and the engine's tokenizer (a complete load
# of the file into the element tree, whole process) on the generated
# benchmark document of GenerateDocument.h.
# Usage: benchmarks/xml/compare-xmllint.sh [build-dir] [megabytes]
set -euo pipefail

build_dir="${1:-build}"
megabytes="${2:-24}"
tool="${build_dir}/bin/xml-doc-tool"
if [[ ! -x "${tool}" ]]; then
  echo "missing ${tool}: build the target xml-doc-tool first (Release)" >&2
  exit 1
fi
if ! command -v xmllint >/dev/null 2>&1; then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get install -y --no-install-recommends libxml2-utils
fi

work_dir="$(mktemp -d)"
trap 'rm -rf "${work_dir}"' EXIT
document="${work_dir}/document.svg"
"${tool}" write "${document}" "${megabytes}"

# Wall time in seconds of one run of the command.
wall_time() {
  local TIMEFORMAT=%R
  { time "$@" >/dev/null; } 2>&1
}

# Best of five runs each, the two commands taking turns so that both see the
# same load on a shared machine.
size=$(stat -c %s "${document}")
xmllint_times=()
tool_times=()
for _ in 1 2 3 4 5; do
  xmllint_times+=("$(wall_time xmllint --stream --noout "${document}")")
  tool_times+=("$(wall_time "${tool}" parse "${document}")")
done
xmllint_time=$(printf '%s\n' "${xmllint_times[@]}" | sort -g | head -n 1)
tool_time=$(printf '%s\n' "${tool_times[@]}" | sort -g | head -n 1)
awk -v size="${size}" -v x="${xmllint_time}" -v t="${tool_time}" 'BEGIN {
  printf "document: %d bytes\n", size
  printf "xmllint --stream --noout:           %.3f s  %7.1f MB/s\n", x, size / 1e6 / x
  printf "xml-doc-tool parse (whole process): %.3f s  %7.1f MB/s\n", t, size / 1e6 / t
}'
"${tool}" parse "${document}"
