// The cloud-drive card in the browser: a headless test host whose
// installation values name a fake Google (tests/browser/fakeGoogle.mjs).
// Sets the shop up, links Google Drive with a code pasted from the sign-in
// page (which makes and uploads a first backup), syncs again and sees the
// last upload time, then unlinks. Screenshots go to artifacts/browser/.
//
//   node tests/browser/gdrive.mjs path/to/qs_test_host
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { EMAIL, startFakeGoogle } from './fakeGoogle.mjs';

const hostPath = process.argv[2];
if (!hostPath) {
  console.error('usage: gdrive.mjs QS_TEST_HOST');
  process.exit(2);
}
const artifacts = resolve(import.meta.dirname, '../../../artifacts/browser');
mkdirSync(artifacts, { recursive: true });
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
    await page.screenshot({ path: join(artifacts, `failed-gdrive-${name.replace(/\W+/g, '-')}.png`) }).catch(() => {});
    throw error;
  }
}
function expectEqual(actual, expected, what) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new Error(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
  }
}
const field = (name) => page.locator(`[name="${name}"]`);
const shot = (name) => page.screenshot({ path: join(artifacts, `${name}.png`) });
const card = () => page.getByTestId('drive-card');

try {
  await step('set up the shop and sign in as administrator', async () => {
    await page.goto(baseUrl);
    await page.getByTestId('setup-wizard').waitFor();
    await field('companyName').fill('Drive Test Laundry');
    await field('region').selectOption('UAE');
    await page.getByRole('button', { name: 'Continue Setup' }).click();
    await field('adminName').fill('Asha Admin');
    await field('password').fill('admin-pass-1');
    await field('confirmPassword').fill('admin-pass-1');
    await page.getByRole('button', { name: 'Complete Setup' }).click();
    await page.getByTestId('login-screen').waitFor();
    await field('username').fill('admin');
    await field('password').fill('admin-pass-1');
    await page.getByRole('button', { name: 'Sign In to POS' }).click();
    await page.getByTestId('sidebar').waitFor();
    await page.locator('aside [data-screen="settings"]').click();
    await page.locator('[data-tab="backup"]').click();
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
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
  host.kill();
  await google.close();
  rmSync(work, { recursive: true, force: true });
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
