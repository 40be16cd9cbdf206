import { existsSync, cpSync, mkdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { FALLBACK_FONT, SCRIPT_FONTS } from './shared/print/pdfFonts.ts';

const repoAssets = resolve(import.meta.dirname, '../assets');
// Debian's Noto fonts (fonts-noto-core), embedded in invoice PDFs for names
// in scripts that Helvetica cannot draw.
const notoFolder = '/usr/share/fonts/truetype/noto';
const pdfFontFiles = [...SCRIPT_FONTS, FALLBACK_FONT].map((f) => f.file);

// The garment pictures, icons and favicons live in the repository's top-level
// assets/ folder, shared with the desktop shell. This copies whatever of them
// exists into dist/ after a build and serves them during development, so the
// page finds them at ./assets/garments/..., ./assets/icons/... and ./favicon.*;
// the invoice's Noto fonts go to ./assets/fonts/.
const MIME: Record<string, string> = {
  ttf: 'font/ttf',
  webp: 'image/webp',
  png: 'image/png',
  svg: 'image/svg+xml',
  ico: 'image/x-icon',
};

function repoAssetsPlugin(): Plugin {
  const folders = ['garments', 'icons'];
  const rootFiles = ['favicon.png', 'favicon.ico'];
  let outDir = '';
  return {
    name: 'qs-repo-assets',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    writeBundle() {
      for (const folder of folders) {
        const from = resolve(repoAssets, folder);
        if (existsSync(from)) {
          mkdirSync(resolve(outDir, 'assets'), { recursive: true });
          cpSync(from, resolve(outDir, 'assets', folder), { recursive: true });
        }
      }
      for (const file of rootFiles) {
        const from = resolve(repoAssets, file);
        if (existsSync(from)) cpSync(from, resolve(outDir, file));
      }
      for (const file of pdfFontFiles) {
        const from = resolve(notoFolder, file);
        if (!existsSync(from)) continue;
        mkdirSync(resolve(outDir, 'assets/fonts'), { recursive: true });
        cpSync(from, resolve(outDir, 'assets/fonts', file));
      }
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const url = (req.url ?? '').split('?')[0];
        const font = url.match(/^\/assets\/fonts\/([\w.-]+\.ttf)$/);
        if (font && pdfFontFiles.includes(font[1])) {
          res.setHeader('Content-Type', 'font/ttf');
          res.end(readFileSync(resolve(notoFolder, font[1])));
          return;
        }
        const match =
          url.match(/^\/assets\/((?:garments|icons)\/[\w.-]+)$/) ?? url.match(/^\/(favicon\.(?:png|ico))$/);
        const file = match && resolve(repoAssets, match[1]);
        if (file && existsSync(file)) {
          const ext = file.slice(file.lastIndexOf('.') + 1);
          res.setHeader('Content-Type', MIME[ext] ?? 'application/octet-stream');
          res.end(readFileSync(file));
          return;
        }
        next();
      });
    },
  };
}

const webStorageSwitch = process.allowedNodeEnvironmentFlags.has('--experimental-webstorage')
  ? ['--no-experimental-webstorage']
  : [];

export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss(), repoAssetsPlugin()],
  // The invoice preview's PDF writer and reader (jsPDF, pdf.js) form one chunk
  // of about 800 kB, loaded only when a preview opens.
  build: { outDir: 'dist', emptyOutDir: true, chunkSizeWarningLimit: 900 },
  test: {
    environment: 'jsdom',
    include: ['tests/unit/**/*.test.{ts,tsx}'],
    // From node 25 on, node's own localStorage is on by default and, without
    // a file to keep it in, stands undefined in place of jsdom's: the tests'
    // workers run with it off wherever node knows the switch.
    execArgv: webStorageSwitch,
    // A test waits for its event up to two minutes, far beyond what a loaded
    // machine needs, in place of vitest's own limits of a few seconds.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
