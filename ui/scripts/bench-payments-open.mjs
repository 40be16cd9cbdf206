// Figures of bench/payments_open.sh: on the benchmark shop, the time from
// choosing the payment register (no filter: every payment) and the
// outstanding balances to their first rows, and the answer times of the two
// commands alone. Median of five openings each.
import { median, openSignedIn, setUpShop } from './benchShop.mjs';

const baseUrl = process.argv[2];
const invoke = await setUpShop(baseUrl);
const timed = async (body) => {
  const started = Date.now();
  const value = await body();
  return [Date.now() - started, value];
};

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

const { browser, page } = await openSignedIn(baseUrl, 120000);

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
