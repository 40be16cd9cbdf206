// The cloud-drive card in the browser: a headless test host whose
// installation values name a fake Google (tests/browser/fakeGoogle.mjs).
// Sets the shop up, links Google Drive with a code pasted from the sign-in
// page (which makes and uploads a first backup), syncs again and sees the
// last upload time, then unlinks. Screenshots go to artifacts/browser/.
//
//   node tests/browser/gdrive.mjs path/to/qs_test_host
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { EMAIL, startFakeGoogle } from './fakeGoogle.mjs';
import { expectEqual, openBrowser, signInToBackupTab } from './harness.mjs';

const hostPath = process.argv[2];
if (!hostPath) {
  console.error('usage: gdrive.mjs QS_TEST_HOST');
  process.exit(2);
}
const work = mkdtempSync(join(tmpdir(), 'qs-gdrive-'));

// The build's installation values, with the cloud drive moved to the fake.
const values = JSON.parse(readFileSync(join(dirname(resolve(hostPath)), 'sudvance-install.json'), 'utf8'));
const google = await startFakeGoogle({
  client: { id: values.gdrive_client_id, secret: values.gdrive_client_secret },
  backupsDir: join(work, 'data', 'backups'),
});
Object.assign(values, {
  gdrive_auth_url: `${google.url}/o/oauth2/v2/auth`,
  gdrive_token_url: `${google.url}/token`,
  gdrive_userinfo_url: `${google.url}/oauth2/v3/userinfo`,
  gdrive_api_url: `${google.url}/drive/v3`,
  gdrive_upload_url: `${google.url}/upload/drive/v3`,
});
writeFileSync(join(work, 'install.json'), JSON.stringify(values), { mode: 0o600 });

const host = spawn(hostPath, ['0', join(work, 'data'), join(work, 'install.json')], { stdio: ['ignore', 'pipe', 'inherit'] });
const baseUrl = await new Promise((resolveUrl, reject) => {
  let out = '';
  host.stdout.on('data', (chunk) => {
    out += chunk;
    const found = out.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
    if (found) resolveUrl(found[1]);
  });
  host.on('exit', (code) => reject(new Error(`the test host ended with ${code}`)));
});

const { context, page, pageErrors, step, finish, shot } = await openBrowser('gdrive');
const card = () => page.getByTestId('drive-card');

try {
  await step('set up the shop and open the backup tab as administrator', async () => {
    await signInToBackupTab(page, baseUrl, 'Drive Test Laundry');
    await card().getByText('Not Linked').waitFor();
    await shot('gdrive-01-not-linked');
  });

  await step('link with the code pasted from the sign-in page; a first backup is uploaded', async () => {
    const signInPage = context.waitForEvent('page');
    await page.getByTestId('connect-drive').click();
    const popup = await signInPage;
    const code = (await popup.locator('#code').textContent()).trim();
    await popup.close();
    const dialog = page.getByRole('dialog', { name: 'Link Google Drive (Google OAuth2)' });
    await dialog.locator('[name="gdrive_code"]').fill(`  ${code}\n`);
    await shot('gdrive-02-link-dialog');
    await dialog.getByTestId('link-drive').click();
    await page.getByText(`Google Drive linked successfully to ${EMAIL}! Initial backup uploaded to folder 'Sudvance_Backups' in Google Drive.`).waitFor();
    await card().getByText('Connected').waitFor();
    await card().getByText(`Linked to Google Drive (${EMAIL}).`, { exact: false }).waitFor();
    await page.locator('[data-testid="backup-list"] [data-backup]').first().waitFor();
    await shot('gdrive-03-linked');
  });

  await step('sync now uploads another backup and shows the last upload time', async () => {
    await page.getByTestId('sync-drive').click();
    await page.getByText(/^Backup snapshot \(backup_\d{8}_\d{6}(_\d+)?\.zip\) created and uploaded directly to Google Drive for shop@example\.com!$/).waitFor();
    await card().getByText('Last cloud upload:', { exact: false }).waitFor();
    await shot('gdrive-04-synced');
  });

  await step('unlink after confirming', async () => {
    page.once('dialog', (d) => {
      expectEqual(d.message(), `Are you sure you want to unlink Google Drive (${EMAIL})?`, 'confirmation');
      d.accept();
    });
    await page.getByTestId('unlink-drive').click();
    await page.getByText('Google Drive unlinked successfully.').waitFor();
    await card().getByText('Not Linked').waitFor();
    await shot('gdrive-05-unlinked');
  });

  await step('the fake provider saw the expected requests and nothing wrong', async () => {
    expectEqual(google.problems, [], 'refused requests');
    expectEqual(
      google.requests,
      [
        'GET /o/oauth2/v2/auth',
        'POST /token',
        'GET /oauth2/v3/userinfo',
        'GET /oauth2/v3/userinfo',
        'GET /drive/v3/files',
        'POST /drive/v3/files',
        'POST /upload/drive/v3/files',
        'GET /oauth2/v3/userinfo',
        'GET /drive/v3/files',
        'POST /upload/drive/v3/files',
      ],
      'requests in order',
    );
    expectEqual(pageErrors, [], 'page errors');
  });
} catch {
  // The failing step has been reported.
}
const code = await finish();
host.kill();
await google.close();
rmSync(work, { recursive: true, force: true });
process.exit(code);
