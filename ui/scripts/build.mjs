// Builds the page and the public tracking page (its own entry and folder,
// track/ inside the output). Takes Vite's --outDir and --emptyOutDir.
import { resolve } from 'node:path';
import { build } from 'vite';

const args = process.argv.slice(2);
const at = args.indexOf('--outDir');
const outDir = resolve(at >= 0 ? args[at + 1] : 'dist');

await build({ build: { outDir, emptyOutDir: true } });
await build({ configFile: 'vite.track.config.ts', build: { outDir: resolve(outDir, 'track'), emptyOutDir: true } });
