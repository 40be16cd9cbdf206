// Figures of bench/reports_open.sh: on the benchmark shop, the first page of
// each report read a page at a time over all time, the time from clearing
// the report's start date (its end date cleared before) to its first rows
// on the reports screen, the test host's peak memory while they open, and
// last the whole reports' answer times over HTTP.
import { firstPageFigures, hostPeakMiB, median, openSignedIn, printFigures, setUpShopAndPeak, timed, timedRuns } from './benchShop.mjs';

const REPORTS = ['sales', 'collections', 'orders', 'logistics'];
const baseUrl = process.argv[2];
const invoke = await setUpShopAndPeak(baseUrl);

for (const id of REPORTS) await firstPageFigures(invoke, `get_report_${id}_page`, 5, { status: 'ALL' });

const { browser, page } = await openSignedIn(baseUrl, 120000);
const firstRow = '[data-testid="report-table"] tbody tr[data-index="0"]';
for (const id of REPORTS) {
  const times = [];
  for (let run = 0; run < 3; run++) {
    await page.locator('aside [data-screen="about"]').click();
    await page.locator('aside [data-screen="reports"]').click();
    await page.locator(`[data-report="${id}"]`).click();
    // Cleared end first: from the month's start on, an empty answer, given
    // time to arrive so that it never runs beside the timed one.
    await page.locator('[name="endDate"]').fill('');
    await page.waitForTimeout(1000);
    await page.getByText('No records compiled for selected filters.').waitFor();
    const [ms] = await timed(async () => {
      await page.locator('[name="startDate"]').fill('');
      await page.locator(firstRow).waitFor();
    });
    times.push(ms);
  }
  console.log(`${id} report, all time, to first rows: median ${median(times)} ms (${times.join(', ')})`);
}
await browser.close();
console.log(`test host peak memory after the screens: ${(await hostPeakMiB()) ?? '?'} MiB`);

for (const id of REPORTS) {
  const whole = await timedRuns(1, () => invoke(`get_report_${id}`, { status: 'ALL' }));
  printFigures(`get_report_${id} (${whole.value.length} rows) over HTTP`, whole);
}
