// Shared pieces of the browser tests: Debian's chromium in a throw-away
// profile, named steps that keep a screenshot of a failure, and the way to
// the backup tab as the shop's administrator.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const artifacts = resolve(import.meta.dirname, '../../../artifacts/browser');

/**
 * Starts the browser. `label` names the test in failure screenshots and the
 * closing line; `bridgeScript` runs in every page before its own scripts.
 * `finish()` closes the browser, prints the count and gives the exit code.
 */
export async function openBrowser(label, { bridgeScript = null, timeout = 30000 } = {}) {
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
  if (bridgeScript) await context.addInitScript(bridgeScript);
  const page = context.pages()[0] ?? (await context.newPage());
  page.setDefaultTimeout(timeout);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));

  let passed = 0;
  let failed = 0;
  const step = async (name, body) => {
    try {
      await body();
      passed += 1;
      console.log(`ok   ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${name}\n     ${String(error.message ?? error).split('\n').join('\n     ')}`);
      await page.screenshot({ path: join(artifacts, `failed-${label}-${name.replace(/\W+/g, '-')}.png`) }).catch(() => {});
      throw error;
    }
  };
  const finish = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
    console.log(`browser ${label}: ${passed} passed, ${failed} failed`);
    return failed === 0 ? 0 : 1;
  };
  return {
    context,
    page,
    pageErrors,
    step,
    finish,
    field: (name) => page.locator(`[name="${name}"]`),
    shot: (name) => page.screenshot({ path: join(artifacts, `${name}.png`) }),
  };
}

export function expectEqual(actual, expected, what) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new Error(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
  }
}

/**
 * How `locator`'s text is laid out: its computed direction, its text, and
 * whether its first letter stands left of its last, as a left-to-right text
 * (a phone number, an amount, English) must also inside a right-to-left page.
 */
export function readsInOrder(locator) {
  return locator.evaluate((element) => {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    const letters = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.data.length; i += 1) if (node.data[i].trim()) letters.push([node, i]);
    }
    const left = ([node, i]) => {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      return range.getBoundingClientRect().left;
    };
    return {
      direction: getComputedStyle(element).direction,
      text: element.textContent.trim(),
      ordered: letters.length > 1 && left(letters[0]) < left(letters[letters.length - 1]),
    };
  });
}

/** Sets the shop up when the database is fresh, signs the administrator in and opens the backup tab. */
export async function signInToBackupTab(page, baseUrl, companyName) {
  const field = (name) => page.locator(`[name="${name}"]`);
  await page.goto(baseUrl);
  await page.locator('[data-testid="setup-wizard"], [data-testid="login-screen"]').first().waitFor();
  if (await page.getByTestId('setup-wizard').isVisible()) {
    await field('companyName').fill(companyName);
    await field('region').selectOption('UAE');
    await page.getByRole('button', { name: 'Continue Setup' }).click();
    await field('adminName').fill('Asha Admin');
    await field('password').fill('admin-pass-1');
    await field('confirmPassword').fill('admin-pass-1');
    await page.getByRole('button', { name: 'Complete Setup' }).click();
  }
  await page.getByTestId('login-screen').waitFor();
  await field('username').fill('admin');
  await field('password').fill('admin-pass-1');
  await page.getByRole('button', { name: 'Sign In to POS' }).click();
  await page.locator('aside [data-screen="settings"]').click();
  await page.locator('[data-tab="backup"]').click();
  await page.getByTestId('backup-tab').waitFor();
}

/** Calls one command through the host's invoke route, as the page's bridge sends it; rejects with the host's text. */
export function hostInvoker(baseUrl) {
  return async (cmd, args = {}) => {
    const response = await fetch(`${baseUrl}/invoke`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ cmd, args }),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${cmd}: ${text}`);
    return JSON.parse(text);
  };
}
