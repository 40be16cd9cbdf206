// Figures of bench/catalogue_screen_open.sh: a catalogue of 10,000 items (one
// price-matrix import), then, in chromium, the time from choosing the
// Services & Rates screen to a grid whose first card takes a click, and from
// typing an item code (one key at a time) to a grid holding only that item.
// Median and p99 of the runs.
import { median, openSignedIn, setUpShop } from './benchShop.mjs';

const ITEMS = 10000;
const RUNS = Number(process.env.BENCH_RUNS ?? 11);
const baseUrl = process.argv[2];
const invoke = await setUpShop(baseUrl);
const rows = ['Category,Item Code,Item Name,Wash & Fold,Wash & Iron,Dry Clean'];
for (let i = 0; i < ITEMS; i++) rows.push(`Bench ${i % 12},BC${String(i).padStart(5, '0')},Bench Garment ${i},5.00,7.50,${(12 + (i % 9)).toFixed(2)}`);
const imported = await invoke('import_pricing_csv', { csvContent: rows.join('\n'), operatorId: 1 });
const asked = Date.now();
const items = (await invoke('get_items')).length;
const answered = Date.now() - asked;
console.log(`catalogue: ${items} items (${imported.success_count} imported); get_items alone answers in ${answered} ms`);

const p99 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * 0.99) - 1)];
const { browser, page } = await openSignedIn(baseUrl, 120000);
const search = page.getByPlaceholder('Search by garment name, item code, or category...');
const cards = page.getByTestId('pricing-card');

const opens = [];
const searches = [];
for (let run = 0; run < RUNS; run++) {
  await page.locator('aside [data-screen="dashboard"]').click();
  await page.getByTestId('dashboard-screen').waitFor();
  const started = Date.now();
  await page.locator('aside [data-screen="pricing"]').click();
  await page.getByText(`Showing ${items} of ${items}`).waitFor();
  await cards.first().getByRole('button', { name: 'Edit Rate' }).waitFor();
  opens.push(Date.now() - started);
  const code = `BC${String(7000 + run * 37).padStart(5, '0')}`;
  const typed = Date.now();
  await search.pressSequentially(code);
  await page.waitForFunction((text) => {
    const shown = document.querySelectorAll('[data-testid="pricing-card"]');
    return shown.length === 1 && shown[0].textContent.includes(text);
  }, code);
  searches.push(Date.now() - typed);
  console.log(`run ${run + 1}: open ${opens[run]} ms, search ${searches[run]} ms`);
}
const line = (what, xs) => `${what}: median ${median(xs)} ms, p99 ${p99(xs)} ms (${xs.join(', ')})`;
console.log(line(`screen open to usable grid (${items} items)`, opens));
console.log(line('typed item code (7 keys) to a grid of that item', searches));
await browser.close();
