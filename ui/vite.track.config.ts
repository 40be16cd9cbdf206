import { resolve } from 'node:path';
import { defineConfig } from 'vite';

// The public order-tracking page: its own build, a folder of its own
// (dist/track/) that the tracking site publishes as "/track". Its fonts ship
// with it; it loads nothing from elsewhere.
export default defineConfig({
  root: resolve(import.meta.dirname, 'track'),
  base: '/track/',
  build: { outDir: resolve(import.meta.dirname, 'dist/track'), emptyOutDir: true },
});
