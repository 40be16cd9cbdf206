// Figures of bench/pos_terminal_open.sh: a shop with 5,000 customers (one
// CSV import), then, in chromium, the time from choosing the terminal to a
// clickable item grid and from typing a customer search to its list. Median
// of five openings.
import { chromium } from 'playwright-core';

const baseUrl = process.argv[2];
const invoke = async (cmd, args = {}) => {
  const response = await fetch(`${baseUrl}/invoke`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ cmd, args }) });
  if (!response.ok) throw new Error(`${cmd}: ${await response.text()}`);
  return response.json();
};

await invoke('complete_setup', { settings: { company_name: 'Bench Laundry', region: 'UAE' }, adminName: 'Bench', adminPassword: 'bench-pass-1' });
const rows = ['Name,Mobile'];
for (let i = 0; i < 5000; i++) rows.push(`Customer ${String(i).padStart(4, '0')},+9715${String(10000000 + i)}`);
const imported = await invoke('import_customers_csv', { csvContent: rows.join('\n'), operatorId: 1 });
const items = (await invoke('get_items')).length;
console.log(`shop: ${items} items, ${imported.success_count} customers imported`);

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
await page.goto(baseUrl);
await page.locator('[name="username"]').fill('admin');
await page.locator('[name="password"]').fill('bench-pass-1');
await page.getByRole('button', { name: 'Sign In to POS' }).click();
await page.locator('aside [data-screen="dashboard"]').waitFor();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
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
