// What the window says of the backups nobody watched, against a running
// headless test host: an external copy not made (the USB drive is not
// plugged in), a scheduled backup refused (naming the value that stops it)
// and a scheduled backup that failed (a file where the backups folder
// belongs), all three on the dashboard and the backup tab at once; then the
// way forward settles each. The host runs the scheduler's pass on demand
// (POST /scheduler-pass); the shop's file and its folders are changed as a
// careless owner's machine would have them.
//
//   node tests/browser/backup_notices.mjs http://127.0.0.1:PORT DATA_FOLDER
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { artifacts, expectEqual, hostInvoker, openBrowser, signInToBackupTab } from './harness.mjs';

const [baseUrl, dataFolder] = process.argv.slice(2);
if (!baseUrl || !dataFolder) {
  console.error('usage: backup_notices.mjs HOST_URL DATA_FOLDER');
  process.exit(2);
}
const database = join(dataFolder, 'database', 'laundry.db');
const backups = join(dataFolder, 'backups');
const usb = join(dataFolder, 'usb-drive');
const invoke = hostInvoker(baseUrl);
const { page, pageErrors, step, finish } = await openBrowser('backup_notices');

/** Runs one SQL statement on the shop's file, beside the running host, as another program would. */
function sql(statement) {
  const run = spawnSync('python3', ['-c', 'import sqlite3, sys\nc = sqlite3.connect(sys.argv[1], timeout=60)\nc.execute(sys.argv[2])\nc.commit()', database, statement]);
  if (run.status !== 0) throw new Error(`${statement}: ${run.stderr}`);
}

/** The scheduler's pass at this moment, made due whatever the time of day. */
async function scheduledPass() {
  await invoke('update_setting', { key: 'last_scheduled_backup_date', value: '' });
  const response = await fetch(`${baseUrl}/scheduler-pass`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
  if (!response.ok) throw new Error(`scheduler pass: ${response.status}`);
  return response.text();
}

const notices = (scope) => page.locator(`${scope} [data-testid="backup-notices"] [data-notice]`);
const kinds = async (scope) => notices(scope).evaluateAll((all) => all.map((n) => n.getAttribute('data-notice')));

async function openDashboard() {
  await page.locator('aside [data-screen="dashboard"]').click();
  await page.getByTestId('dashboard-screen').waitFor();
}

try {
  await step('sign in as administrator', () => signInToBackupTab(page, baseUrl, 'Notice Test Laundry'));

  await step('no notice while every backup is made', async () => {
    await invoke('update_setting', { key: 'backup_auto_enabled', value: 'true' });
    await invoke('update_setting', { key: 'backup_time', value: '00:00' });
    expectEqual(await scheduledPass(), 'backed up', 'the first scheduled pass');
    await openDashboard();
    expectEqual(await page.getByTestId('backup-notices').count(), 0, 'notices on the dashboard');
  });

  await step('the three notices stand in the window at once', async () => {
    await invoke('update_setting', { key: 'external_backup_path', value: usb });
    expectEqual(await scheduledPass(), 'backed up', 'the pass without its USB drive');
    sql("INSERT INTO expenses (expense_date, amount, created_at, updated_at) VALUES ('2026-07-20', 'lots', '2026-07-20T09:00:00+00:00', '2026-07-20T09:00:00+00:00')");
    expectEqual(await scheduledPass(), 'refused', 'the pass over a value its restore refuses');
    renameSync(backups, `${backups}.away`);
    writeFileSync(backups, 'a file where the backups folder belongs');
    expectEqual(await scheduledPass(), 'failed', 'the pass without a backups folder');

    await page.getByTestId('dashboard-refresh').click();
    await notices('[data-testid="dashboard-screen"]').nth(2).waitFor();
    expectEqual(await kinds('[data-testid="dashboard-screen"]'), ['refused', 'failed', 'copy_not_made'], 'the dashboard notices');
    const board = page.getByTestId('dashboard-screen').getByTestId('backup-notices');
    await board.getByText('table "expenses", column "amount"').waitFor();
    await board.getByText('The scheduled backup failed, and is tried again every minute.').waitFor();
    await board.getByText(`no copy was put in "${usb}": that folder does not exist. Plug in the drive that holds it`).waitFor();
    await page.screenshot({ path: join(artifacts, '22-backup-notices-dashboard.png') });

    await page.getByTestId('open-backup-settings').click();
    await page.getByTestId('backup-tab').waitFor();
    await notices('[data-testid="backup-tab"]').nth(2).waitFor();
    expectEqual(await kinds('[data-testid="backup-tab"]'), ['refused', 'failed', 'copy_not_made'], 'the backup tab notices');
    await page.screenshot({ path: join(artifacts, '23-backup-notices-tab.png') });
  });

  await step('the way forward settles each notice', async () => {
    rmSync(backups);
    renameSync(`${backups}.away`, backups);
    sql("DELETE FROM expenses WHERE amount = 'lots'");
    await page.getByTestId('create-backup').click();
    await page.getByRole('status').filter({ hasText: 'Backup created successfully: ' }).waitFor();
    await page.locator('[data-testid="backup-tab"] [data-notice="refused"]').waitFor({ state: 'detached' });
    expectEqual(await kinds('[data-testid="backup-tab"]'), ['copy_not_made'], 'the notices after a backup');

    mkdirSync(usb);
    expectEqual(await scheduledPass(), 'backed up', 'the pass with its USB drive');
    await openDashboard();
    expectEqual(await page.getByTestId('backup-notices').count(), 0, 'notices on the dashboard');
    const listed = (await invoke('list_backups')).map((b) => b.filename);
    if (!listed.every((name) => existsSync(join(backups, name)))) throw new Error('a listed backup is missing');
    if (!existsSync(join(usb, listed[0]))) throw new Error(`the newest backup ${listed[0]} was not copied to the drive`);
  });

  await step('no uncaught page errors', async () => {
    if (pageErrors.length) throw new Error(pageErrors.join('; '));
  });
} catch {
  // reported by the step
}
process.exit(await finish());
