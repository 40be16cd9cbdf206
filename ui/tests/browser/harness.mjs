// Shared pieces of the browser tests: Debian's chromium in a throw-away
// profile, named steps that keep a screenshot of a failure, and the way to
// the backup tab as the shop's administrator.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const artifacts = resolve(import.meta.dirname, '../../../artifacts/browser');

/**
 * How long a wait for the page lasts at most, in milliseconds: far beyond
 * what a loaded machine needs, so that a wait ends by its event.
 */
export const PATIENCE = 120000;

/** The page's local date `days` days from today, "YYYY-MM-DD", as the page's own screens date things. */
export const pageDate = (page, days = 0) =>
  page.evaluate((offset) => {
    const now = new Date();
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset);
    const pad = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  }, days);

/** Opens the screen `id` from the sidebar and waits for the element `testId` it shows. */
export async function openFromSidebar(page, id, testId) {
  await page.locator(`aside [data-screen="${id}"]`).click();
  await page.getByTestId(testId).waitFor();
}

/**
 * Starts the browser with `pages` pages (`page` is the first). `label` names
 * the test in failure screenshots and the closing line; `bridgeScript` runs
 * in every page before its own scripts. Every wait of a page lasts up to
 * PATIENCE. `finish()` closes the browser, prints the count and gives the
 * exit code.
 */
export async function openBrowser(label, { bridgeScript = null, pages: count = 1 } = {}) {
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
  const pages = [context.pages()[0] ?? (await context.newPage())];
  while (pages.length < count) pages.push(await context.newPage());
  const pageErrors = [];
  for (const page of pages) {
    page.setDefaultTimeout(PATIENCE);
    page.on('pageerror', (error) => pageErrors.push(error.message));
  }
  const page = pages[0];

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
      for (const [i, shown] of pages.entries()) {
        const which = pages.length > 1 ? `${label}-${i + 1}` : label;
        await shown.screenshot({ path: join(artifacts, `failed-${which}-${name.replace(/\W+/g, '-')}.png`) }).catch(() => {});
      }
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
    pages,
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

/**
 * The values under `locator` that keep their own direction and read out of
 * order: phone numbers, order numbers and codes, amounts with their
 * currency, dates, counts with their word and English labels ending in a
 * colon. Each one found on one line must have its first character left of
 * its last, as it does in a left-to-right text ("+971 55 234 5678", never
 * "5678 234 55 971+"; "Order Date:", never ":Order Date"; "3 item(s)", never
 * "item(s) 3"). Gives the misread ones with the test id or tag around them.
 */
export function misreadValues(locator) {
  return locator.evaluate((root) => {
    const PATTERNS = [
      /\+\d{1,4}(?:[ -]\d{2,})+/g,
      /#?\b[A-Z]{2,}-\d+\b/g,
      /[-+]?(?:AED|₹|€|\$) ?-?[\d,]+\.\d{2}/g,
      /\d{4}-\d{2}-\d{2}(?:[ T]\d{2}:\d{2}(?::\d{2})?)?/g,
      /\b\d{1,2}\/\d{1,2}\/\d{4}\b/g,
      /\b\d{1,2}:\d{2}(?::\d{2})?(?: ?[AP]M)?/g,
      /\b\d+(?:[.,]\d+)* [A-Za-z]+(?:\(s\))?/g,
      /[A-Z][A-Za-z0-9#&()/.%' +-]*[A-Za-z0-9)#%]:/g,
      /[A-Z][a-z]+(?: [A-Za-z'-]+)*[.!?]+/g,
    ];
    // The text of the visible text nodes; a text node of another element
    // starts a new piece, so a value is never matched across two elements.
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
      acceptNode: (node) =>
        node.parentElement && !node.parentElement.closest('option, script, style, select, textarea') && node.parentElement.getClientRects().length > 0
          ? NodeFilter.FILTER_ACCEPT
          : NodeFilter.FILTER_REJECT,
    });
    let text = '';
    const at = [];
    let parent = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.parentElement !== parent) {
        text += '\u0000';
        at.push(null);
        parent = node.parentElement;
      }
      for (let i = 0; i < node.data.length; i += 1) at.push([node, i]);
      text += node.data;
    }
    const box = ([node, i]) => {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      return range.getBoundingClientRect();
    };
    const misread = [];
    for (const pattern of PATTERNS) {
      for (const match of text.matchAll(pattern)) {
        const first = box(at[match.index]);
        const last = box(at[match.index + match[0].length - 1]);
        if (!first.width || !last.width || Math.abs(first.top - last.top) > first.height / 2) continue;
        if (first.left < last.left) continue;
        const element = at[match.index][0].parentElement;
        const where = element.closest('[data-testid]')?.getAttribute('data-testid') ?? element.tagName.toLowerCase();
        misread.push(`${match[0]} (in ${where})`);
      }
    }
    return [...new Set(misread)];
  });
}

/**
 * The fields under `locator` that a right-to-left page lays out out of
 * order. A field of a time, a date, a number, an amount or a phone must run
 * left to right and keep to the page's side ("23:00", never "00:23"); a text
 * field and a text box take each line's direction from its own words, so a
 * code or a phone typed into one keeps its order. Gives the misread ones by
 * name, label or placeholder, with what is wrong.
 */
export function misreadFields(locator) {
  return locator.evaluate((root) => {
    const FIGURES = /^(time|date|datetime-local|month|week|number|tel)$/;
    const TEXT = /^(text|search|email|url)$/;
    const rightToLeft = getComputedStyle(document.documentElement).direction === 'rtl';
    const misread = [];
    for (const element of root.querySelectorAll('input, textarea')) {
      if (!element.getClientRects().length) continue;
      const style = getComputedStyle(element);
      const name = element.name || element.getAttribute('aria-label') || element.placeholder || element.type;
      const figures = element.tagName === 'INPUT' && (FIGURES.test(element.type) || /^(numeric|decimal|tel)$/.test(element.inputMode));
      if (figures) {
        if (style.direction !== 'ltr') misread.push(`${name} (${element.type}) runs ${style.direction}`);
        if (rightToLeft && style.textAlign !== 'right') misread.push(`${name} (${element.type}) keeps to the ${style.textAlign}`);
      } else if ((element.tagName === 'TEXTAREA' || TEXT.test(element.type)) && style.unicodeBidi !== 'plaintext') {
        misread.push(`${name} (${element.type}) takes the page's direction, not its words'`);
      }
    }
    return misread;
  });
}

/** Fills both steps of the set-up wizard shown on `page` (region UAE) and completes it. */
export async function fillSetUpWizard(page, companyName, adminName, password) {
  const field = (name) => page.locator(`[name="${name}"]`);
  await field('companyName').fill(companyName);
  await field('region').selectOption('UAE');
  await page.getByRole('button', { name: 'Continue Setup' }).click();
  await field('adminName').fill(adminName);
  await field('password').fill(password);
  await field('confirmPassword').fill(password);
  await page.getByRole('button', { name: 'Complete Setup' }).click();
}

/** Sets the shop up when the database is fresh, signs the administrator in and opens the backup tab. */
export async function signInToBackupTab(page, baseUrl, companyName) {
  await page.goto(baseUrl);
  await page.locator('[data-testid="setup-wizard"], [data-testid="login-screen"]').first().waitFor();
  if (await page.getByTestId('setup-wizard').isVisible()) await fillSetUpWizard(page, companyName, 'Asha Admin', 'admin-pass-1');
  await submitSignIn(page, 'admin', 'admin-pass-1');
  await page.locator('aside [data-screen="settings"]').click();
  await page.locator('[data-tab="backup"]').click();
  await page.getByTestId('backup-tab').waitFor();
}

/**
 * Opens the host's page on a new shop and completes its set-up through the page's bridge with `settings`; the
 * administrator is "admin" (Asha Admin) with the password admin-pass-1.
 */
export async function setUpThroughBridge(page, baseUrl, settings) {
  await page.goto(baseUrl);
  await page.getByTestId('setup-wizard').waitFor();
  await page.evaluate(
    (s) => window.__QS_BRIDGE__.invoke('complete_setup', { settings: s, adminName: 'Asha Admin', adminPassword: 'admin-pass-1' }),
    settings,
  );
}

/**
 * Completes a new shop's set-up through the host's invoke route (hostInvoker's `invoke`) with `settings`; the
 * administrator is "admin" (Asha Admin) with the password admin-pass-1.
 */
export function setUpThroughHost(invoke, settings) {
  return invoke('complete_setup', { settings, adminName: 'Asha Admin', adminPassword: 'admin-pass-1' });
}

/** A NORMAL order of `quantity` × `item` (washed) at `price` cents for `customerId` on `date`, made by user 1: create_order's input. */
export function walkOrderInput(customerId, date, price, { item = 'Shirt', quantity = 1 } = {}) {
  return {
    customer_id: customerId,
    order_date: date,
    priority: 'NORMAL',
    pickup_required: false,
    delivery_required: false,
    discount_value: 0,
    delivery_charge_cents: 0,
    items: [{ item_name: item, service_name: 'Wash', quantity, unit_price_cents: price }],
    created_by: 1,
  };
}

/** Fills the sign-in form, once it stands, with `username` and `password`, and sends it. */
export async function submitSignIn(page, username, password) {
  await page.getByTestId('login-screen').waitFor();
  await page.locator('[name="username"]').fill(username);
  await page.locator('[name="password"]').fill(password);
  await page.getByRole('button', { name: 'Sign In to POS' }).click();
}

/** Signs `username` in on the sign-in form; resolves when the dashboard stands. */
export async function signIn(page, username, password) {
  await submitSignIn(page, username, password);
  await page.getByTestId('dashboard-screen').waitFor();
}

/**
 * Calls one command through the host's invoke route, as the page's bridge sends it; resolves with the reply's
 * value, rejects with its error (or the host's own refusal) text.
 */
export function hostInvoker(baseUrl) {
  return async (cmd, args = {}) => {
    const response = await fetch(`${baseUrl}/invoke`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ cmd, args }),
    });
    const text = await response.text();
    let reply = null;
    try {
      reply = JSON.parse(text);
    } catch {
      // a refusal before the door (403, 413) is plain text
    }
    if (!reply || reply.ok !== true) throw new Error(`${cmd}: ${reply?.error ?? text}`);
    return reply.value;
  };
}
