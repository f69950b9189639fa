// Converts every *.svg file of a folder to PNG in one Node process with
// @resvg/resvg-js, one file after another.
// Usage: node resvg-folder.js MODULE_DIR SOURCE_DIR DEST_DIR [ZOOM [FIRST]]
// FIRST: start at this file name (the ones sorted before it are left out).
// Prints "BEGIN name" before each file (a panic inside the renderer ends the
// whole process, so the caller can tell which file it was), one line per
// failed file ("FAILED name: message") and a summary line.
'use strict';
const fs = require('fs');
const path = require('path');

const [moduleDir, source, dest, zoomText, first] = process.argv.slice(2);
if (!moduleDir || !source || !dest) {
  console.error('usage: node resvg-folder.js MODULE_DIR SOURCE_DIR DEST_DIR [ZOOM]');
  process.exit(2);
}
const { Resvg } = require(path.join(path.resolve(moduleDir), 'node_modules', '@resvg', 'resvg-js'));
const zoom = Number(zoomText || '1');
const options = {
  fitTo: zoom === 1 ? { mode: 'original' } : { mode: 'zoom', value: zoom },
  // The system fonts, as the other renderers use them.
  font: { loadSystemFonts: true },
};
fs.mkdirSync(dest, { recursive: true });
const names = fs.readdirSync(source)
  .filter((n) => n.toLowerCase().endsWith('.svg') && (!first || n >= first))
  .sort();
let failed = 0;
for (const name of names) {
  console.log(`BEGIN ${name}`);
  try {
    const svg = fs.readFileSync(path.join(source, name));
    const png = new Resvg(svg, options).render().asPng();
    fs.writeFileSync(path.join(dest, name.replace(/\.svg$/i, '.png')), png);
  } catch (error) {
    ++failed;
    console.log(`FAILED ${name}: ${error.message}`);
  }
}
console.log(`${names.length - failed} of ${names.length} converted`);
