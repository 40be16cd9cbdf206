// Backups in the browser against a running headless test host: create a
// backup on the backup tab, see it listed, change a setting, restore the
// backup (the setting comes back), and delete it. Sets the shop up first when
// the database is fresh. Screenshots go to the repository's artifacts/browser/.
//
//   node tests/browser/backup.mjs http://127.0.0.1:PORT
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: backup.mjs HOST_URL');
  process.exit(2);
}
const artifacts = resolve(import.meta.dirname, '../../../artifacts/browser');
mkdirSync(artifacts, { recursive: true });
const profile = mkdtempSync(join(tmpdir(), 'qs-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1280, height: 800 },
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
});
const page = context.pages()[0] ?? (await context.newPage());
page.setDefaultTimeout(30000);
const pageErrors = [];
page.on('pageerror', (error) => pageErrors.push(error.message));
page.on('dialog', (dialog) => dialog.accept());

let passed = 0;
let failed = 0;
async function step(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok   ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`FAIL ${name}\n     ${String(error.message ?? error).split('\n').join('\n     ')}`);
    await page.screenshot({ path: join(artifacts, `failed-backup-${name.replace(/\W+/g, '-')}.png`) }).catch(() => {});
    throw error;
  }
}
const field = (name) => page.locator(`[name="${name}"]`);
const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QS_BRIDGE__.invoke(c, a), [cmd, args]);
const rows = () => page.locator('[data-testid="backup-list"] [data-backup]');

try {
  await step('sign in as administrator', async () => {
    await page.goto(baseUrl);
    await page.locator('[data-testid="setup-wizard"], [data-testid="login-screen"]').first().waitFor();
    if (await page.getByTestId('setup-wizard').isVisible()) {
      await field('companyName').fill('Backup Test Laundry');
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
  });

  let name = '';
  await step('create a backup and see it listed', async () => {
    const before = await rows().count();
    await page.getByTestId('create-backup').click();
    const banner = page.getByRole('status').filter({ hasText: 'Backup created successfully: ' });
    await banner.waitFor();
    name = (await banner.textContent()).replace('Backup created successfully: ', '').trim();
    await page.locator(`[data-backup="${name}"]`).waitFor();
    if ((await rows().count()) !== before + 1) throw new Error('the list did not grow by one');
    await page.getByText('Last backup successfully completed:').waitFor();
    await page.screenshot({ path: join(artifacts, '20-backup-created.png') });
  });

  await step('restore it: a setting changed afterwards comes back', async () => {
    const original = (await invoke('get_settings')).company_name;
    await invoke('update_setting', { key: 'company_name', value: 'Changed After Backup' });
    await page.locator(`[data-backup="${name}"] [data-action="restore"]`).click();
    await page.getByRole('status').filter({ hasText: 'System restored successfully!' }).waitFor();
    const restored = (await invoke('get_settings')).company_name;
    if (restored !== original) throw new Error(`company name is ${restored}, expected ${original}`);
    await page.getByTestId('backup-tab').waitFor();
    // The live database was saved before it was replaced.
    await page.locator(`[data-backup="${name}"]`).waitFor();
    await page.screenshot({ path: join(artifacts, '21-backup-restored.png') });
  });

  await step('delete it', async () => {
    await page.locator(`[data-backup="${name}"] [data-action="delete"]`).click();
    await page.getByRole('status').filter({ hasText: 'Backup file deleted successfully' }).waitFor();
    if ((await page.locator(`[data-backup="${name}"]`).count()) !== 0) throw new Error('row still shown');
    const listed = (await invoke('list_backups')).map((b) => b.filename);
    if (listed.includes(name)) throw new Error('file still listed by the core');
  });

  await step('no uncaught page errors', async () => {
    if (pageErrors.length) throw new Error(pageErrors.join('; '));
  });
} catch {
  // reported by the step
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`browser backup: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
