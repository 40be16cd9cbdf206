import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { describe, expect, it } from 'vitest';

// Imports flow shared → feature folders → app: a feature folder may use
// shared/ and itself, shared/ only itself; only the frame puts features together.
const ROOT = resolve(__dirname, '../..');
const NOT_FEATURES = new Set(['app', 'shared', 'tests', 'scripts', 'node_modules', 'dist']);

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

/** The top-level folder of `ui/` a path lies in. */
const topFolder = (path: string) => relative(ROOT, path).split(sep)[0];

/** The relative module paths a source imports, statically or when it runs. */
function importedPaths(source: string): string[] {
  const found = source.matchAll(/(?:\bfrom\s+|\bimport\s*\(\s*|^\s*import\s+)'(\.[^']*)'/gm);
  return [...found].map((match) => match[1]);
}

/** Each import of `folder`'s files that leaves the folders it may use. */
function crossings(folder: string): string[] {
  const allowed = new Set([folder, 'shared']);
  return sourceFiles(join(ROOT, folder)).flatMap((file) =>
    importedPaths(readFileSync(file, 'utf8'))
      .filter((path) => !allowed.has(topFolder(resolve(dirname(file), path))))
      .map((path) => `${relative(ROOT, file)} imports ${path}`),
  );
}

const features = readdirSync(ROOT).filter((name) => statSync(join(ROOT, name)).isDirectory() && !NOT_FEATURES.has(name) && !name.startsWith('.'));

describe('import boundaries', () => {
  it('finds the feature folders and reads both kinds of import', () => {
    expect(features).toEqual(expect.arrayContaining(['customers', 'orders', 'pos', 'reports']));
    expect(importedPaths("import { a } from '../pos/x';\nconst b = lazy(() => import('./y'));\nimport './z.css';")).toEqual(['../pos/x', './y', './z.css']);
  });

  it.each(features)('%s imports no other feature folder', (folder) => {
    expect(crossings(folder)).toEqual([]);
  });

  it('shared imports no feature folder', () => {
    expect(crossings('shared')).toEqual([]);
  });
});
