// What every browser test needs: Debian's chromium with a throw-away
// profile, numbered steps that stop at the first failure (with a screenshot),
// screenshots in the repository's artifacts/browser/ folder and the summary.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const artifacts = resolve(import.meta.dirname, '../../../artifacts/browser');

/** Starts the browser for the test `name`; `initScript` runs before each page's scripts. */
export async function startBrowser(name, { viewport = { width: 1280, height: 800 }, initScript = null } = {}) {
  mkdirSync(artifacts, { recursive: true });
  const profile = mkdtempSync(join(tmpdir(), 'qs-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  if (initScript) await context.addInitScript(initScript);
  const page = context.pages()[0] ?? (await context.newPage());
  page.setDefaultTimeout(15000);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  let passed = 0;
  let failed = 0;

  const shot = (file) => page.screenshot({ path: join(artifacts, `${file}.png`) });

  async function step(stepName, body) {
    try {
      await body();
      passed += 1;
      console.log(`ok   ${stepName}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${stepName}\n     ${String(error.message ?? error).split('\n').join('\n     ')}`);
      await shot(`failed-${name}-${stepName.replace(/\W+/g, '-')}`).catch(() => {});
      throw error;
    }
  }

  /** Closes the browser, prints the figures and the summary, and exits with the outcome. */
  async function finish(figures = []) {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
    for (const figure of figures) console.log(figure);
    console.log(`browser ${name}: ${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
  }

  return { page, step, shot, pageErrors, finish };
}

export function expectEqual(actual, expected, what) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new Error(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
  }
}
