// Prints the size of the built script bundle and style sheet, raw and
// brotli-compressed (as the desktop shell embeds them). Run after a build.
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const dir = resolve(import.meta.dirname, '../dist/assets');
for (const name of readdirSync(dir).filter((n) => /\.(js|css)$/.test(n))) {
  const raw = readFileSync(join(dir, name));
  const brotli = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } });
  console.log(`${name}: ${raw.length} bytes raw, ${brotli.length} bytes brotli`);
}
