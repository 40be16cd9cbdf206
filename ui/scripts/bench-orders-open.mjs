// Figures of bench/orders_list_open.sh: on a host whose database holds the
// benchmark shop (200,000 orders), the time from choosing the orders screen
// to its first rows, and from choosing an order to its drawer with the
// order's figures. The first opening loads the screen's code; the median is
// over the five after it.
import { median, openSignedIn, setUpShop } from './benchShop.mjs';

const baseUrl = process.argv[2];
await setUpShop(baseUrl);
const { browser, page } = await openSignedIn(baseUrl);

const opens = [];
const drawers = [];
for (let run = 0; run < 6; run++) {
  await page.locator('aside [data-screen="about"]').click();
  await page.getByTestId('orders-list').waitFor({ state: 'detached' });
  const started = Date.now();
  await page.locator('aside [data-screen="orders"]').click();
  await page.getByTestId('order-row').first().waitFor();
  opens.push(Date.now() - started);
  const chosen = Date.now();
  await page.getByTestId('order-row').nth(run).click();
  await page.getByTestId('grand-total').waitFor();
  drawers.push(Date.now() - chosen);
  await page.getByTestId('drawer-backdrop').click({ position: { x: 10, y: 10 } });
  await page.getByTestId('order-details').waitFor({ state: 'detached' });
}
const rows = await page.getByTestId('order-row').count();
console.log(`orders screen to first rows (200,000 orders, ${rows} rows shown): first ${opens[0]} ms, then median ${median(opens.slice(1))} ms (${opens.slice(1).join(', ')})`);
console.log(`order chosen to its drawer: first ${drawers[0]} ms, then median ${median(drawers.slice(1))} ms (${drawers.slice(1).join(', ')})`);
await browser.close();
