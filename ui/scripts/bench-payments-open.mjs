// Figures of bench/payments_open.sh: on the benchmark shop, the first page
// of the payment register's page command, the time from choosing the payment
// register (no filter) and the outstanding balances to their first rows, the
// test host's peak memory at its start and set-up and then while the screens
// open, and last the answer times of the whole
// register and the outstanding list alone. A build without the page command
// says so and times the rest.
import { firstPageFigures, hostPeakMiB, median, openSignedIn, printFigures, screenOpenings, setUpShopAndPeak, timedRuns } from './benchShop.mjs';

const baseUrl = process.argv[2];
const invoke = await setUpShopAndPeak(baseUrl);
await firstPageFigures(invoke, 'list_payments_page', 10);

const { browser, page } = await openSignedIn(baseUrl, 120000);
const register = await screenOpenings(page, 'payments', '[data-testid="payment-table"] tbody tr[data-index="0"]');
const owing = await screenOpenings(page, 'outstanding', '[data-testid="outstanding-table"] tbody tr[data-index="0"]');
const drawn = await page.locator('[data-testid="outstanding-table"] tbody tr[data-index]').count();
await browser.close();
console.log(`payment register (no filter) to first rows: median ${median(register)} ms (${register.join(', ')})`);
console.log(`outstanding balances to first rows: median ${median(owing)} ms (${owing.join(', ')}); ${drawn} rows drawn`);
console.log(`test host peak memory after the screens: ${(await hostPeakMiB()) ?? '?'} MiB`);

const whole = await timedRuns(1, () => invoke('list_payments'));
printFigures(`list_payments (${whole.value.length} rows) over HTTP`, whole);
const debtors = await timedRuns(1, () => invoke('get_outstanding'));
printFigures(`get_outstanding (${debtors.value.length} rows) over HTTP`, debtors);
