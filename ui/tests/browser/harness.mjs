// What every browser test file shares: Debian's chromium in a throw-away
// profile, named steps that stop at the first failure with a screenshot, and
// the closing summary line.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const artifacts = resolve(import.meta.dirname, '../../../artifacts/browser');

/** Opens the browser; `initScript` (text) runs before the page's scripts. */
export async function openBrowser(initScript = null) {
  mkdirSync(artifacts, { recursive: true });
  const profile = mkdtempSync(join(tmpdir(), 'qs-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
  if (initScript) await context.addInitScript(initScript);
  const page = context.pages()[0] ?? (await context.newPage());
  page.setDefaultTimeout(15000);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));

  let passed = 0;
  let failed = 0;
  const figures = [];

  async function step(name, body) {
    try {
      await body();
      passed += 1;
      console.log(`ok   ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${name}\n     ${String(error.message ?? error).split('\n').join('\n     ')}`);
      await page.screenshot({ path: join(artifacts, `failed-${name.replace(/\W+/g, '-')}.png`) }).catch(() => {});
      throw error;
    }
  }

  /** Closes the browser, prints the figures and the summary, and exits with the outcome. */
  async function finish() {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
    for (const figure of figures) console.log(figure);
    console.log(`browser: ${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
  }

  return {
    page,
    step,
    finish,
    figures,
    pageErrors,
    shot: (name) => page.screenshot({ path: join(artifacts, `${name}.png`) }),
    field: (name) => page.locator(`[name="${name}"]`),
  };
}

export function expectEqual(actual, expected, what) {
  if (actual !== expected) throw new Error(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
}
