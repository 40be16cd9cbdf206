// Walks the front end against a running headless test host: set-up wizard,
// login, settings that persist, languages, themes, a cashier account and a
// refused login. Screenshots of each screen go to the repository's
// artifacts/browser/ folder.
//
//   node tests/browser/walk.mjs http://127.0.0.1:PORT [bridge-script.js]
import { readFileSync } from 'node:fs';
import { expectEqual, openBrowser, submitSignIn } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: walk.mjs HOST_URL [bridge-script.js]');
  process.exit(2);
}
// The host injects the page's bridge itself; another script (a stand-in
// bridge) may be given for trying the walk without the core.
const bridgeScript = process.argv[3] ? readFileSync(process.argv[3], 'utf8') : null;

const { page, pageErrors, step, finish, field, shot } = await openBrowser('walk', { bridgeScript });
const figures = [];

const signOut = () => page.getByTestId('sign-out').click();

async function openSettings(tab = 'company') {
  await page.locator('aside [data-screen="settings"]').click();
  await page.getByTestId('settings-screen').waitFor();
  await page.locator(`[data-tab="${tab}"]`).click();
}

try {
  await step('set-up wizard on a fresh database', async () => {
    await page.goto(baseUrl);
    await page.getByTestId('setup-wizard').waitFor();
    await shot('01-wizard-company');
    await field('companyName').fill('Quorvel Test Laundry');
    await page.getByRole('button', { name: 'Continue Setup' }).click();
    await page.getByRole('alert').getByText('COUNTRY / OPERATING REGION * is required', { exact: true }).waitFor();
    await field('region').selectOption('UAE');
    await page.getByRole('button', { name: 'Continue Setup' }).click();
    await field('adminName').fill('Asha Admin');
    await field('password').fill('admin-pass-1');
    await field('confirmPassword').fill('admin-pass-2');
    await page.getByRole('button', { name: 'Complete Setup' }).click();
    await page.getByRole('alert').getByText('Passwords do not match').waitFor();
    await field('confirmPassword').fill('admin-pass-1');
    await shot('02-wizard-admin');
    await page.getByRole('button', { name: 'Complete Setup' }).click();
    await page.getByTestId('login-screen').waitFor();
    await shot('03-login');
  });

  await step('page load to login screen', async () => {
    const started = Date.now();
    await page.reload();
    await page.getByTestId('login-screen').waitFor();
    figures.push(`page load to login screen: ${Date.now() - started} ms`);
  });

  await step('login as the new administrator', async () => {
    await submitSignIn(page, 'admin', 'admin-pass-1');
    await page.getByTestId('sidebar').waitFor();
    await page.getByTestId('title-bar').getByText('Sudvance Enterprise — Quorvel Test Laundry').waitFor();
    await shot('04-signed-in');
  });

  await step('About shows the running version', async () => {
    await page.locator('aside [data-screen="about"]').click();
    await page.getByTestId('about-version').getByText('Version 1.0.0 Enterprise (v1.2.0)').waitFor();
    await shot('05-about');
  });

  await step('company name and tax rate persist after reload', async () => {
    await openSettings();
    await shot('06-settings-company');
    await field('company_name').fill('Renamed Laundry');
    await page.locator('[data-tab="billing"]').click();
    await field('tax_enabled').check();
    await field('tax_rate').fill('7.25');
    await shot('06b-settings-billing');
    await page.getByTestId('save-settings').click();
    await page.getByText('Settings updated successfully!').waitFor();
    await page.reload();
    await page.getByTestId('sidebar').waitFor();
    await page.getByTestId('title-bar').getByText('Sudvance Enterprise — Renamed Laundry').waitFor();
    await openSettings();
    expectEqual(await field('company_name').inputValue(), 'Renamed Laundry', 'company name');
    await page.locator('[data-tab="billing"]').click();
    expectEqual(await field('tax_rate').inputValue(), '7.25', 'tax rate');
  });

  await step('Arabic turns the page right to left and back', async () => {
    await page.getByTestId('language-pill').selectOption('ar');
    await page.waitForFunction(() => document.documentElement.dir === 'rtl');
    expectEqual(await page.evaluate(() => document.documentElement.lang), 'ar', 'document language');
    await page.locator('aside [data-screen="dashboard"]').getByText('لوحة التحكم').waitFor();
    await shot('07-arabic');
    await page.getByTestId('language-pill').selectOption('en');
    await page.waitForFunction(() => document.documentElement.dir === 'ltr');
  });

  await step('theme switch recolours the page and is stored', async () => {
    await openSettings();
    await page.locator('[data-theme="green"]').click();
    const primary = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--theme-primary').trim());
    expectEqual(await primary(), '#065F46', 'theme after choice');
    await page.getByTestId('save-settings').click();
    await page.getByText('Settings updated successfully!').waitFor();
    await page.reload();
    await page.getByTestId('sidebar').waitFor();
    await page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--theme-primary').trim() === '#065F46');
    await shot('08-theme-green');
  });

  await step('add a cashier account', async () => {
    await openSettings('staff');
    await page.getByRole('button', { name: 'Create Account' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create Staff Account' });
    await dialog.locator('[name="name"]').fill('Casey Cashier');
    await dialog.locator('[name="username"]').fill('casey');
    await dialog.locator('[name="password"]').fill('casey-pass');
    await dialog.locator('[name="role"]').selectOption('CASHIER');
    await shot('09-staff-form');
    await dialog.getByRole('button', { name: 'Save Account' }).click();
    await page.getByText('Staff account saved successfully').waitFor();
    await page.locator('tr[data-username="casey"]').getByText('CASHIER', { exact: true }).waitFor();
    await shot('10-staff-list');
    await page.locator('[data-tab="logs"]').click();
    await page.getByTestId('logs-tab').waitFor();
    await shot('11-logs');
  });

  await step('the cashier signs in without staff and logs tabs', async () => {
    await signOut();
    await submitSignIn(page, 'casey', 'casey-pass');
    await page.getByTestId('sidebar').waitFor();
    await openSettings();
    const tabs = await page.getByTestId('settings-tabs').locator('[data-tab]').evaluateAll((nodes) => nodes.map((n) => n.dataset.tab));
    expectEqual(JSON.stringify(tabs), JSON.stringify(['company', 'billing']), 'cashier tabs');
    await shot('12-cashier-settings');
  });

  await step('a wrong password is refused', async () => {
    await signOut();
    await submitSignIn(page, 'casey', 'not-the-password');
    await page.getByRole('alert').getByText('Invalid username or password', { exact: true }).waitFor();
    await shot('13-wrong-password');
  });

  await step('narrow layout under 768 pixels', async () => {
    await submitSignIn(page, 'admin', 'admin-pass-1');
    await page.setViewportSize({ width: 767, height: 800 });
    await page.getByTestId('bottom-nav').waitFor();
    expectEqual(await page.getByTestId('title-bar').count(), 0, 'title bar in the narrow layout');
    await shot('14-narrow');
    await page.setViewportSize({ width: 768, height: 800 });
    await page.getByTestId('title-bar').waitFor();
  });

  await step('no uncaught page errors', async () => {
    expectEqual(pageErrors.join('; '), '', 'page errors');
  });
} catch {
  // The failing step has been reported; the summary follows.
}

for (const figure of figures) console.log(figure);
process.exit(await finish());
