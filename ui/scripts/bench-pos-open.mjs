// Figures of bench/pos_terminal_open.sh: a shop with 5,000 customers (one
// CSV import), then, in chromium, the time from choosing the terminal to a
// clickable item grid and from typing a customer search to its list. Median
// of five openings.
import { median, openSignedIn, setUpShop } from './benchShop.mjs';

const baseUrl = process.argv[2];
const invoke = await setUpShop(baseUrl);
const rows = ['Name,Mobile'];
for (let i = 0; i < 5000; i++) rows.push(`Customer ${String(i).padStart(4, '0')},+9715${String(10000000 + i)}`);
const imported = await invoke('import_customers_csv', { csvContent: rows.join('\n'), operatorId: 1 });
const items = (await invoke('get_items')).length;
console.log(`shop: ${items} items, ${imported.success_count} customers imported`);

const { browser, page } = await openSignedIn(baseUrl);

const opens = [];
const searches = [];
for (let run = 0; run < 5; run++) {
  await page.locator('aside [data-screen="dashboard"]').click();
  const started = Date.now();
  await page.locator('aside [data-screen="pos"]').click();
  await page.getByTestId('pos-item').nth(items - 1 > 0 ? Math.min(items, 123) - 1 : 0).waitFor();
  opens.push(Date.now() - started);
  const typed = Date.now();
  await page.getByLabel('Customer', { exact: true }).fill(`Customer 4${run}17`);
  await page.getByTestId('customer-list').getByRole('button', { name: new RegExp(`Customer 4${run}17`) }).waitFor();
  searches.push(Date.now() - typed);
}
console.log(`terminal open to usable grid (${items} items, 5,000 customers): median ${median(opens)} ms (${opens.join(', ')})`);
console.log(`customer search beyond the first 200 to its list: median ${median(searches)} ms (${searches.join(', ')})`);
await browser.close();
