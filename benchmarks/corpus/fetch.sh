#!/usr/bin/env bash
# Fetches the corpus into a scratch folder (default /tmp/tarvex-corpus, or the
# first argument): Debian packages are downloaded with apt-get download and
# unpacked there (nothing is installed), then
#   icons/  26 SVG icons from each of 12 icon themes, spread evenly over the
#           sorted list of each theme's regular files (312 files), plus the one
#           SVG of hicolor;
#   large/  32 large drawings: nine desktop wallpapers, the 16 card decks of
#           the KDE games, the card deck of the solitaire game and the six
#           largest clip-art drawings (SVGZ decompressed);
#   node/   @resvg/resvg-js installed from npm for the one-process comparison.
# Needs apt-get (run 'apt-get update' once first), dpkg-deb, gzip and npm.
set -euo pipefail
dir=${1:-${TMPDIR:-/tmp}/tarvex-corpus}
mkdir -p "$dir/debs"
dir=$(cd "$dir" && pwd)

# Icon themes already installed with the project (scripts/setup.sh).
installed_themes=(/usr/share/icons/Adwaita /usr/share/icons/breeze /usr/share/icons/Papirus)
# Icon themes and drawings fetched as packages.
theme_packages=(numix-icon-theme elementary-xfce-icon-theme suru-icon-theme mate-icon-theme
                tango-icon-theme yaru-theme-icon faba-icon-theme deepin-icon-theme obsidian-icon-theme)
drawing_packages=(desktop-base kdegames-card-data-kf5 aisleriot openclipart-svg)
per_theme=26

cd "$dir/debs"
for p in "${theme_packages[@]}" "${drawing_packages[@]}"; do
  if [ ! -d "x/$p" ]; then
    ls "${p}"_*.deb >/dev/null 2>&1 || apt-get download "$p"
    mkdir -p "x/$p.tmp"
    dpkg-deb -x "$(ls "${p}"_*.deb | head -1)" "x/$p.tmp"
    mv "x/$p.tmp" "x/$p"
  fi
done

# Icons: every theme gives the same number, evenly spaced over its sorted files.
rm -rf "$dir/icons" && mkdir -p "$dir/icons"
pick_icons() {  # tag folder
  local tag=$1 root=$2
  (cd "$root" && find . -name '*.svg' -type f | LC_ALL=C sort) > "$dir/list.txt"
  local total
  total=$(wc -l < "$dir/list.txt")
  awk -v n="$per_theme" -v t="$total" 'BEGIN { for (i = 0; i < n && i < t; i++) print int(i * t / n) + 1 }' |
    while read -r line; do
      rel=$(sed -n "${line}p" "$dir/list.txt"); rel=${rel#./}
      cp "$root/$rel" "$dir/icons/$tag-${rel//\//-}"
    done
}
for t in "${installed_themes[@]}"; do
  [ -d "$t" ] || { echo "missing icon theme $t (scripts/setup.sh installs it)" >&2; exit 2; }
  pick_icons "$(basename "$t")" "$t"
done
for p in "${theme_packages[@]}"; do pick_icons "${p%-icon-theme}" "x/$p/usr/share/icons"; done
cp /usr/share/icons/hicolor/scalable/apps/*.svg "$dir/icons/" 2>/dev/null || true
rm -f "$dir/list.txt"

# Large drawings.
rm -rf "$dir/large" && mkdir -p "$dir/large"
for theme in x/desktop-base/usr/share/desktop-base/*-theme; do
  f=$theme/wallpaper/contents/images/1920x1080.svg
  [ -f "$f" ] || f=$(ls "$theme"/wallpaper/contents/images/*.svg | head -1)
  cp "$f" "$dir/large/wallpaper-$(basename "$theme" -theme).svg"
done
for f in x/kdegames-card-data-kf5/usr/share/carddecks/svg-*/*.svgz x/aisleriot/usr/share/aisleriot/cards/*.svgz; do
  gzip -dc "$f" > "$dir/large/cards-$(basename "$f" .svgz).svg"
done
find x/openclipart-svg/usr/share/openclipart/svg -name '*.svg' -type f -printf '%s %p\n' | sort -n | tail -6 |
  while read -r _ f; do cp "$f" "$dir/large/clipart-$(basename "$f")"; done

# The other renderer run in one process (not packaged in Debian).
if [ ! -d "$dir/node/node_modules/@resvg/resvg-js" ]; then
  mkdir -p "$dir/node"
  (cd "$dir/node" && npm install --no-save --no-audit --no-fund @resvg/resvg-js@2.6.2 >/dev/null)
fi
echo "corpus in $dir: $(ls "$dir/icons" | wc -l) icons, $(ls "$dir/large" | wc -l) large drawings"
