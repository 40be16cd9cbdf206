// Figures of bench/catalogue_screen_open.sh: a catalogue of 10,000 items (one
// price-matrix import), then, in chromium, the time from choosing the
// Services & Rates screen to a grid whose first card takes a click, and from
// typing an item code (one key at a time) to a grid holding only that item.
// Each run signs in anew (which forgets the lists a sign-in keeps) and opens
// the screen three ways: at once after sign-in, before the lists' idle
// prefetch has landed; as the first opening of a sign-in a few seconds
// later; and once more, on the lists kept with a reload behind. A typed
// search follows each of the last two. Median and p99 of each.
import { median, openSignedIn, setUpShop, signIn } from './benchShop.mjs';

const ITEMS = 10000;
const RUNS = Number(process.env.BENCH_RUNS ?? 11);
// Past the prefetch's wait for an idle moment after sign-in and its load.
const SETTLE_MS = Number(process.env.BENCH_SETTLE_MS ?? 5000);
const baseUrl = process.argv[2];
const invoke = await setUpShop(baseUrl);
const rows = ['Category,Item Code,Item Name,Wash & Fold,Wash & Iron,Dry Clean'];
for (let i = 0; i < ITEMS; i++) rows.push(`Bench ${i % 12},BC${String(i).padStart(5, '0')},Bench Garment ${i},5.00,7.50,${(12 + (i % 9)).toFixed(2)}`);
const imported = await invoke('import_pricing_csv', { csvContent: rows.join('\n'), operatorId: 1 });
const answers = [];
let items = 0;
for (let run = 0; run < 5; run++) {
  const asked = Date.now();
  items = (await invoke('get_items')).length;
  answers.push(Date.now() - asked);
}
console.log(`catalogue: ${items} items (${imported.success_count} imported); get_items alone answers in median ${median(answers)} ms (${answers.join(', ')})`);

const p99 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * 0.99) - 1)];
const { browser, page } = await openSignedIn(baseUrl, 120000);
const search = page.getByPlaceholder('Search by garment name, item code, or category...');
const cards = page.getByTestId('pricing-card');

/** Time from choosing the screen to a usable grid of every item. */
async function openScreen() {
  const started = Date.now();
  await page.locator('aside [data-screen="pricing"]').click();
  await page.getByText(`Showing ${items} of ${items}`).waitFor();
  await cards.first().getByRole('button', { name: 'Edit Rate' }).waitFor();
  return Date.now() - started;
}

/** Time from typing `code` to a grid of that one item. */
async function typeCode(code) {
  const typed = Date.now();
  await search.pressSequentially(code);
  await page.waitForFunction((text) => {
    const shown = document.querySelectorAll('[data-testid="pricing-card"]');
    return shown.length === 1 && shown[0].textContent.includes(text);
  }, code);
  return Date.now() - typed;
}

async function toDashboard() {
  await page.locator('aside [data-screen="dashboard"]').click();
  await page.getByTestId('dashboard-screen').waitFor();
}

// From the dashboard: a sign-in returns to the screen left, which must not be this one.
async function signInAgain() {
  await toDashboard();
  await page.getByTestId('sign-out').click();
  await signIn(page);
  await page.getByTestId('dashboard-screen').waitFor();
}

const atSignIn = [];
const firsts = [];
const agains = [];
const searches = [];
for (let run = 0; run < RUNS; run++) {
  await signInAgain();
  atSignIn.push(await openScreen());
  await signInAgain();
  await page.waitForTimeout(SETTLE_MS);
  firsts.push(await openScreen());
  const code = `BC${String(7000 + run * 37).padStart(5, '0')}`;
  const afterFirst = await typeCode(code);
  await toDashboard();
  agains.push(await openScreen());
  const afterAgain = await typeCode(code);
  searches.push(afterFirst, afterAgain);
  console.log(`run ${run + 1}: at sign-in ${atSignIn[run]} ms, first ${firsts[run]} ms (search ${afterFirst} ms), again ${agains[run]} ms (search ${afterAgain} ms)`);
}
const line = (what, xs) => `${what}: median ${median(xs)} ms, p99 ${p99(xs)} ms (${xs.join(', ')})`;
console.log(line(`screen chosen at once after sign-in, to usable grid (${items} items)`, atSignIn));
console.log(line(`screen open to usable grid (${items} items; first and later openings of a sign-in)`, [...firsts, ...agains]));
console.log(line('  of which first openings of a sign-in', firsts));
console.log(line('typed item code (7 keys) to a grid of that item', searches));
await browser.close();
