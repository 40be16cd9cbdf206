// Figures of bench/tasks_open.sh: on the benchmark shop, the first page of
// the task list's page command, the time from choosing all logistics (no
// filter) to its first rows, then the payment register and the reports
// screen opened once each, the test host's peak memory at its start and
// set-up and then while the screens open, and last the answer time of the
// whole task list alone. A build without the page command says so and times
// the rest.
import { firstPageFigures, hostPeakMiB, median, openSignedIn, printFigures, screenOpenings, setUpShopAndPeak, timedRuns } from './benchShop.mjs';

const baseUrl = process.argv[2];
const invoke = await setUpShopAndPeak(baseUrl);
await firstPageFigures(invoke, 'list_all_pickup_delivery_page', 10);

const { browser, page } = await openSignedIn(baseUrl, 120000);
const tasks = await screenOpenings(page, 'all_schedules', '[data-testid="task-table"] tbody tr[data-index="0"]');
console.log(`task list (no filter) to first rows: median ${median(tasks)} ms (${tasks.join(', ')})`);
await screenOpenings(page, 'payments', '[data-testid="payment-table"] tbody tr[data-index="0"]', 1);
await screenOpenings(page, 'reports', '[data-testid="reports-screen"]', 1);
await browser.close();
console.log(`test host peak memory after the task, payment and reports screens: ${(await hostPeakMiB()) ?? '?'} MiB`);

const whole = await timedRuns(1, () => invoke('list_all_pickup_delivery'));
printFigures(`list_all_pickup_delivery (${whole.value.length} rows) over HTTP`, whole);
