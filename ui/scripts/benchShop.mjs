// Shared pieces of the browser benchmarks: the host's command call, the
// shop's first-run set-up, chromium signed in as the shop's administrator,
// and the median of a run's figures.
import { chromium } from 'playwright-core';
import { hostInvoker } from '../tests/browser/harness.mjs';

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Sets the shop up on the host at `baseUrl`; gives the host's command call. */
export async function setUpShop(baseUrl) {
  const invoke = hostInvoker(baseUrl);
  await invoke('complete_setup', { settings: { company_name: 'Bench Laundry', region: 'UAE' }, adminName: 'Bench', adminPassword: 'bench-pass-1' });
  return invoke;
}

/** Chromium on the host's page with the administrator signed in; `timeout` for slow screens. */
export async function openSignedIn(baseUrl, timeout = 30000) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.setDefaultTimeout(timeout);
  await page.goto(baseUrl);
  await page.locator('[name="username"]').fill('admin');
  await page.locator('[name="password"]').fill('bench-pass-1');
  await page.getByRole('button', { name: 'Sign In to POS' }).click();
  await page.locator('aside [data-screen="dashboard"]').waitFor();
  return { browser, page };
}
