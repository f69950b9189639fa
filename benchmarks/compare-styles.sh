#!/usr/bin/env bash
# Pixel comparison of style-sheet documents: writes a few documents whose
# rules are repeated, grouped, reached through entities or set at every level
# of precedence, one of them past the style-match budget, and hands the folder
# to compare-pixels.sh (tarvex-cli against rsvg-convert, and with --base
# against an earlier tarvex-cli, which shows whether any picture changed).
#
# Usage: benchmarks/compare-styles.sh [--cli PATH] [--base PATH] [--keep DIR]
# Expected differences from rsvg-convert: "repeat-over" (rules past the budget
# are not applied) and "precedence" (the id rule wins over the style attribute
# and dash lists accumulate, as this engine orders its records).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/styles"
python3 - "$work/styles" <<'EOF'
import os, sys
out = sys.argv[1]

def grid(n, cls="", first=0):
    attr = ' class="%s"' % cls if cls else ""
    return "".join('<rect x="%d" y="%d" width="4" height="4"%s/>' % ((i % 20) * 5, (i // 20) * 5, attr)
                   for i in range(first, first + n))

head = '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">'
names = " ".join("c%d" % i for i in range(300))
docs = {
    "repeat-within": head + "<style>" + "rect{fill:#c03030}" * 50 + "</style>" + grid(400) + "</svg>",
    "repeat-over": head + "<style>" + "rect{fill:#c03030}" * 20000 + "</style>" + grid(400) + "</svg>",
    "list-repeat": head + "<style>.a,.b,.a{fill:#3060c0;stroke:#000;stroke-width:.5} .b{opacity:.5}</style>" +
                   grid(200, "a b a") + grid(200, "b", 200) + "</svg>",
    "entity-classes": '<!DOCTYPE svg [<!ENTITY c "%s">]>' % names + head + "<style>" +
                      "".join(".c%d{fill:#%02x%02x40}" % (i, i % 256, (i * 7) % 256) for i in range(300)) +
                      "</style>" + grid(400, "&c;") + "</svg>",
    "precedence": head + "<style>rect{fill:#f00} .k{fill:#0f0} #r3{fill:#00f} "
                  ".s{stroke:#000;stroke-width:2;stroke-dasharray:4 2}</style>"
                  '<rect x="5" y="5" width="40" height="40"/>'
                  '<rect x="55" y="5" width="40" height="40" fill="#ff0" class="k"/>'
                  '<rect id="r3" x="5" y="55" width="40" height="40" class="k" style="fill:#f0f"/>'
                  '<rect x="55" y="55" width="40" height="40" class="s k" stroke-dasharray="1"/></svg>',
}
for name, text in docs.items():
    with open(os.path.join(out, name + ".svg"), "w") as f:
        f.write(text)
EOF
bash "$root/benchmarks/compare-pixels.sh" --count 100 "$@" "$work/styles"
