// Figures of bench/payments_open.sh: on the benchmark shop, the time from
// choosing the payment register (no filter: every payment) and the
// outstanding balances to their first rows, and the answer times of the two
// commands alone. Median of five openings each.
import { chromium } from 'playwright-core';
import { hostInvoker } from '../tests/browser/harness.mjs';

const baseUrl = process.argv[2];
const invoke = hostInvoker(baseUrl);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const timed = async (body) => {
  const started = Date.now();
  const value = await body();
  return [Date.now() - started, value];
};

await invoke('complete_setup', { settings: { company_name: 'Bench Laundry', region: 'UAE' }, adminName: 'Bench', adminPassword: 'bench-pass-1' });
const payments = [];
const debtors = [];
let counts = {};
for (let run = 0; run < 5; run++) {
  const [paymentMs, list] = await timed(() => invoke('list_payments'));
  const [debtorMs, owing] = await timed(() => invoke('get_outstanding'));
  payments.push(paymentMs);
  debtors.push(debtorMs);
  counts = { payments: list.length, debtors: owing.length };
}
console.log(`list_payments (${counts.payments} rows) over HTTP: median ${median(payments)} ms (${payments.join(', ')})`);
console.log(`get_outstanding (${counts.debtors} rows) over HTTP: median ${median(debtors)} ms (${debtors.join(', ')})`);

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
page.setDefaultTimeout(120000);
await page.goto(baseUrl);
await page.locator('[name="username"]').fill('admin');
await page.locator('[name="password"]').fill('bench-pass-1');
await page.getByRole('button', { name: 'Sign In to POS' }).click();
await page.locator('aside [data-screen="dashboard"]').waitFor();

const openings = async (screen, firstRow) => {
  const times = [];
  for (let run = 0; run < 5; run++) {
    await page.locator('aside [data-screen="about"]').click();
    await page.locator(firstRow).waitFor({ state: 'detached' });
    const started = Date.now();
    await page.locator(`aside [data-screen="${screen}"]`).click();
    await page.locator(firstRow).waitFor();
    times.push(Date.now() - started);
  }
  return times;
};
const register = await openings('payments', '[data-testid="payment-table"] tbody tr[data-index="0"]');
const owing = await openings('outstanding', '[data-testid="outstanding-table"] tbody tr[data-index="0"]');
const drawn = await page.locator('[data-testid="outstanding-table"] tbody tr[data-index]').count();
console.log(`payment register (all ${counts.payments} payments) to first rows: median ${median(register)} ms (${register.join(', ')})`);
console.log(`outstanding balances (${counts.debtors} customers) to first rows: median ${median(owing)} ms (${owing.join(', ')}); ${drawn} rows drawn`);
await browser.close();
