// Figures of bench/payments_open.sh: on the benchmark shop, the first page
// of the payment register's page command, the time from choosing the payment
// register (no filter) and the outstanding balances to their first rows, the
// test host's peak memory at its start and set-up and then while the screens
// open, and last the answer times of the whole
// register and the outstanding list alone. A build without the page command
// says so and times the rest.
import { hostPeakMiB, median, openSignedIn, restartHostPeak, screenOpenings, setUpShop, timedRuns } from './benchShop.mjs';

const baseUrl = process.argv[2];
const invoke = await setUpShop(baseUrl);
console.log(`test host peak memory at its start and the shop's set-up: ${(await restartHostPeak()) ?? '?'} MiB`);
const figures = (what, run) => console.log(`${what}: median ${median(run.times)} ms (${run.times.join(', ')})`);

const firstPage = await timedRuns(10, () => invoke('list_payments_page', { limit: 200, offset: 0 }));
if (firstPage) figures(`list_payments_page first 200 of ${firstPage.value.total} over HTTP`, firstPage);
else console.log('list_payments_page: not in this build');

const { browser, page } = await openSignedIn(baseUrl, 120000);
const register = await screenOpenings(page, 'payments', '[data-testid="payment-table"] tbody tr[data-index="0"]');
const owing = await screenOpenings(page, 'outstanding', '[data-testid="outstanding-table"] tbody tr[data-index="0"]');
const drawn = await page.locator('[data-testid="outstanding-table"] tbody tr[data-index]').count();
await browser.close();
console.log(`payment register (no filter) to first rows: median ${median(register)} ms (${register.join(', ')})`);
console.log(`outstanding balances to first rows: median ${median(owing)} ms (${owing.join(', ')}); ${drawn} rows drawn`);
console.log(`test host peak memory after the screens: ${(await hostPeakMiB()) ?? '?'} MiB`);

const whole = await timedRuns(1, () => invoke('list_payments'));
figures(`list_payments (${whole.value.length} rows) over HTTP`, whole);
const debtors = await timedRuns(1, () => invoke('get_outstanding'));
figures(`get_outstanding (${debtors.value.length} rows) over HTTP`, debtors);
