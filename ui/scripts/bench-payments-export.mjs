// Figures of bench/payments_export.sh: the Export CSV of a whole list on the
// benchmark shop (QS_EXPORT: the payment register, or the orders report; or
// the price list of a catalogue of 10,000 items and 10 services, imported
// first, which the page still builds from the catalogue it holds). With QS_SAVE_FOLDER (the host's
// save dialog, as in the window) the page has the program write the file
// from its rows; without it the page reads the whole register, builds the
// file and downloads it, the path every export took before the program
// wrote them. Gives the time from the click to the file (and its message),
// the page's longest pause (a 10 ms timer on its main thread), the peak
// resident memory of chromium's processes together and of the test host
// during the export (its own memory beside the database file's pages
// sampled every 100 ms), and the file's bytes, lines and digest.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { hostPeakMiB, openSignedIn, restartHostPeak, setUpShop } from './benchShop.mjs';

const baseUrl = process.argv[2];
const saveFolder = process.env.QS_SAVE_FOLDER;
const invoke = await setUpShop(baseUrl);

/** The resident memory in MiB of every process below `root` (this script's chromium). */
async function treeRssMiB(root) {
  const parents = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = await readFile(`/proc/${name}/stat`, 'utf8').catch(() => '');
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    parents.set(Number(name), ppid);
  }
  let kb = 0;
  for (const pid of parents.keys()) {
    if (pid === root) continue;
    let at = pid;
    while (at && at !== root) at = parents.get(at);
    if (at !== root) continue;
    const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
    kb += Number(/VmRSS:\s+(\d+) kB/.exec(status)?.[1] ?? 0);
  }
  return Math.round(kb / 1024);
}

// QS_EXPORT names the list: the payment register (by default) or the orders
// report of all time (its dates cleared).
const EXPORTS = {
  payments: {
    file: 'payments_export.csv',
    open: async () => {
      await page.locator('aside [data-screen="payments"]').click();
      await page.locator('[data-testid="payment-table"] tbody tr[data-index="0"]').waitFor();
    },
    button: () => page.getByRole('button', { name: 'Export CSV' }),
  },
  pricing: {
    file: 'pricing_export.csv',
    seed: async () => {
      const services = Array.from({ length: 10 }, (_, s) => `Service ${s}`);
      const rows = [`Category,Item Code,Item Name,${services.join(',')}`];
      for (let i = 0; i < 10000; i++) {
        rows.push(`Bench ${i % 12},BC${String(i).padStart(5, '0')},Bench Garment ${i},${services.map((_, s) => (5 + s + (i % 9) / 4).toFixed(2)).join(',')}`);
      }
      await invoke('import_pricing_csv', { csvContent: rows.join('\n'), operatorId: 1 });
    },
    open: async () => {
      await page.locator('aside [data-screen="pricing"]').click();
      await page.getByText(/^Showing 10\d{3} of 10\d{3}$/).waitFor({ timeout: 600000 });
    },
    button: () => page.getByTitle('Export CSV'),
  },
  orders_report: {
    file: 'orders_report.csv',
    open: async () => {
      await page.locator('aside [data-screen="reports"]').click();
      await page.locator('[data-report="orders"]').click();
      await page.locator('[name="startDate"]').fill('');
      await page.locator('[name="endDate"]').fill('');
      await page.locator('[data-testid="report-table"] tbody tr[data-index="0"]').waitFor({ timeout: 600000 });
    },
    button: () => page.getByTestId('export-csv'),
  },
};
const chosen = EXPORTS[process.env.QS_EXPORT ?? 'payments'];
await chosen.seed?.();
const { browser, page } = await openSignedIn(baseUrl, 600000);
await chosen.open();
const browserPid = process.pid;
const browserBefore = browserPid ? await treeRssMiB(browserPid) : null;
await restartHostPeak();
const hostBefore = await hostPeakMiB();
await page.evaluate(() => {
  const probe = { last: performance.now(), pause: 0 };
  window.__pauseProbe = probe;
  setInterval(() => {
    const now = performance.now();
    probe.pause = Math.max(probe.pause, now - probe.last);
    probe.last = now;
  }, 10);
});

/** The test host's anonymous resident memory in MiB (its own, beside the database file's mapped pages), or 0. */
async function hostAnonMiB() {
  const status = await readFile(`/proc/${process.env.QS_TEST_HOST_PID}/status`, 'utf8').catch(() => '');
  return Math.round(Number(/RssAnon:\s+(\d+) kB/.exec(status)?.[1] ?? 0) / 1024);
}
const hostAnonBefore = await hostAnonMiB();
let hostAnonPeak = hostAnonBefore;
let browserPeak = browserBefore ?? 0;
let sampling = true;
const sampler = (async () => {
  while (sampling) {
    browserPeak = Math.max(browserPeak, await treeRssMiB(browserPid));
    hostAnonPeak = Math.max(hostAnonPeak, await hostAnonMiB());
    await new Promise((r) => setTimeout(r, 100));
  }
})();

const started = Date.now();
let file;
let message = '(none: a download says nothing)';
if (saveFolder) {
  const told = new Promise((resolve) =>
    page.once('dialog', (dialog) => {
      resolve(dialog.message());
      void dialog.accept();
    }),
  );
  await chosen.button().click();
  message = await told;
  file = join(saveFolder, chosen.file);
} else {
  const download = page.waitForEvent('download', { timeout: 0 });
  await chosen.button().click();
  file = await (await download).path();
}
const ms = Date.now() - started;
sampling = false;
await sampler;
await new Promise((r) => setTimeout(r, 100));
const pause = Math.round((await page.evaluate(() => window.__pauseProbe.pause)) ?? 0);
// Read before chromium closes: a download's file goes with it.
const bytes = readFileSync(file);
await browser.close();

let lines = 1;
for (const b of bytes) if (b === 10) lines += 1;
console.log(saveFolder ? 'the program writes the file (the window\'s save dialog)' : 'the page builds the file and downloads it');
console.log(`click to file: ${ms} ms; message: ${message}`);
console.log(`the page's longest pause: ${pause} ms`);
console.log(`chromium's processes together: ${browserBefore ?? '?'} MiB before, peak ${browserPeak || '?'} MiB`);
console.log(`test host: ${hostBefore ?? '?'} MiB before, peak ${(await hostPeakMiB()) ?? '?'} MiB (the database's mapped pages included); its own memory ${hostAnonBefore} MiB before, peak ${hostAnonPeak} MiB (sampled)`);
// The text's digest without a download's byte-order mark: the two paths' files are compared by it.
const text = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? bytes.subarray(3) : bytes;
console.log(`file: ${bytes.length} bytes, ${lines} lines, text sha256 ${createHash('sha256').update(text).digest('hex').slice(0, 16)}`);
