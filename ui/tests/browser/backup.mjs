// Backups in the browser against a running headless test host: create a
// backup on the backup tab, see it listed, change a setting, restore the
// backup (the setting comes back), and delete it. Sets the shop up first when
// the database is fresh. Screenshots go to the repository's artifacts/browser/.
//
//   node tests/browser/backup.mjs http://127.0.0.1:PORT
import { join } from 'node:path';
import { artifacts, openBrowser, signInToBackupTab } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: backup.mjs HOST_URL');
  process.exit(2);
}
const { page, pageErrors, step, finish } = await openBrowser('backup');
page.on('dialog', (dialog) => dialog.accept());
const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QS_BRIDGE__.invoke(c, a), [cmd, args]);
const rows = () => page.locator('[data-testid="backup-list"] [data-backup]');

try {
  await step('sign in as administrator', () => signInToBackupTab(page, baseUrl, 'Backup Test Laundry'));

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
}
process.exit(await finish());
