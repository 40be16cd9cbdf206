// The dashboard, the reports and the expenses against a running headless test
// host on a fresh database: orders, a payment and a status change made
// through the page's bridge; the dashboard's figures and both charts; a
// report filtered, exported (the downloaded file read back) and printed (the
// page's print request counted); an expense recorded and voided by the
// administrator. Screenshots go to the repository's artifacts/browser/.
//
//   node tests/browser/reports.mjs http://127.0.0.1:PORT
import { readFileSync } from 'node:fs';
import { expectEqual, openBrowser, openFromSidebar, pageDate, readsInOrder, setUpThroughBridge, signIn, walkOrderInput } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: reports.mjs HOST_URL');
  process.exit(2);
}

// The platform sets the paper of a print request up; here the request itself
// is what reaches it, so the test counts the calls.
const countPrints = 'window.__printCalls = 0; window.print = () => { window.__printCalls += 1; };';
const { page, step, shot, finish, pageErrors } = await openBrowser('reports', { bridgeScript: countPrints });

await page.setViewportSize({ width: 1400, height: 900 });

const invoke = (cmd, args) => page.evaluate(([c, a]) => window.__QS_BRIDGE__.invoke(c, a), [cmd, args]);
const money = (cents) => `₹ ${(cents / 100).toFixed(2)}`;
const today = () => pageDate(page);
const openScreen = (id, testId) => openFromSidebar(page, id, testId);

let sales = 0;
let paid = 0;

try {
  await step('a shop with three orders of today, one paid and one ready', async () => {
    await setUpThroughBridge(page, baseUrl, { company_name: 'Report Test Laundry', currency_symbol: '₹', tax_enabled: 'false', region: 'India' });
    const date = await today();
    const walkIn = (await invoke('get_pos_init_data', {})).walkin_customer_id;
    const ids = [];
    for (const [quantity, price] of [[2, 1500], [1, 5000], [1, 1234550]]) {
      const created = await invoke('create_order', { input: walkOrderInput(walkIn, date, price, { quantity }) });
      ids.push(created.order_id);
      sales += created.grand_total_cents;
    }
    await invoke('record_payment', { input: { order_id: ids[0], amount_cents: 3000, payment_method: 'CASH', recorded_by: 1 } });
    paid = 3000;
    await invoke('update_order_status', { orderId: ids[2], newStatus: 'READY', userId: 1 });
    await page.reload();
    await signIn(page, 'admin', 'admin-pass-1');
  });

  await step('the dashboard shows the figures and both charts', async () => {
    const card = (target) => page.locator(`[data-card="${target}"] [data-testid="card-value"]`);
    await page.waitForFunction((text) => document.querySelector('[data-card="reports"] [data-testid="card-value"]')?.textContent === text, money(sales));
    expectEqual(await card('payments').textContent(), money(paid), 'payments card');
    expectEqual(await card('outstanding').textContent(), money(sales - paid), 'unpaid balance card');
    expectEqual(await card('orders').first().textContent(), '3', 'active orders');
    expectEqual(await page.locator('[data-card="reports"]').getByText('3 Orders').count(), 1, 'order count');
    const trend = page.getByTestId('trend-chart');
    expectEqual(await trend.locator('.recharts-xAxis .recharts-cartesian-axis-tick').count(), 7, 'trend days');
    if ((await trend.locator('.recharts-bar-rectangle path').count()) < 1) throw new Error('no bar for today');
    const donut = page.getByTestId('status-donut');
    expectEqual(await donut.getByTestId('donut-total').textContent(), '3', 'donut total');
    expectEqual(await donut.locator('.recharts-pie-sector').count() >= 2, true, 'donut slices');
    expectEqual(await page.locator('[data-order]').count(), 3, 'recent orders');
    // At 1400 px an order number and a five-figure amount of a queue share one line each.
    const ready = page.locator('[data-queue="ready_pickup"] li');
    await ready.getByText(/12345\.50/).waitFor();
    const lines = await ready.locator('bdi').evaluateAll((spans) =>
      spans.map((span) => {
        const range = document.createRange();
        range.selectNodeContents(span);
        return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
      }),
    );
    expectEqual(lines, [1, 1], 'lines of the ready order number and amount');
    await shot('20-dashboard');
    await page.locator('[data-period="this_month"]').click();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="trend-chart"] .recharts-bar-rectangle').length >= 1);
    await page.locator('[data-metric="collections"]').click();
    await shot('21-dashboard-month');
  });

  await step('a report is filtered, exported and printed', async () => {
    await openScreen('reports', 'reports-screen');
    expectEqual(await page.locator('[data-report]').count(), 10, 'report cards for an administrator');
    await page.locator('[data-report="sales"]').click();
    const rows = page.locator('[data-testid="report-table"] tbody tr[data-index]');
    await rows.nth(2).waitFor();
    expectEqual(await rows.count(), 3, 'sales rows this month');
    await page.getByTestId('report-totals').getByText(money(sales)).first().waitFor();
    const date = await today();
    const tomorrow = await page.evaluate((d) => {
      const next = new Date(`${d}T12:00:00`);
      next.setDate(next.getDate() + 1);
      return next.toISOString().slice(0, 10);
    }, date);
    await page.locator('[name="startDate"]').fill(tomorrow);
    await page.getByText('No records compiled for selected filters.').waitFor();
    await page.locator('[name="startDate"]').fill(date);
    await rows.nth(2).waitFor();
    await shot('22-sales-report');

    const [download] = await Promise.all([page.waitForEvent('download'), page.getByTestId('export-csv').click()]);
    expectEqual(download.suggestedFilename(), 'sales_report.csv', 'file name');
    const bytes = readFileSync(await download.path());
    expectEqual(bytes.subarray(0, 3).toString('hex'), 'efbbbf', 'byte-order mark');
    const lines = bytes.subarray(3).toString('utf8').split('\r\n');
    expectEqual(
      lines[0],
      '"id","order_number","customer_name","order_date","subtotal","surcharge_amount","discount_amount","tax_amount","delivery_charge","grand_total","status","payment_status"',
      'header line',
    );
    expectEqual(lines.length, 4, 'lines');
    if (!lines.some((l) => l.includes(`"${date}","30.00","0.00","0.00","0.00","0.00","30.00","RECEIVED","PAID"`))) {
      throw new Error(`no paid 30.00 order in ${lines.join(' | ')}`);
    }

    await page.getByTestId('print-report').click();
    await page.waitForFunction(() => window.__printCalls === 1);
    await page.locator('#print-area').getByText('1. Sales Report').waitFor();
  });

  await step('an expense is recorded and voided by the administrator', async () => {
    await openScreen('expenses', 'expenses-screen');
    await page.getByTestId('record-expense-open').click();
    const panel = page.getByTestId('record-expense');
    expectEqual(await panel.locator('[name="expenseDate"]').inputValue(), await today(), 'default date');
    await panel.locator('[name="categoryId"]').selectOption({ label: 'Fuel' });
    await panel.locator('[name="amount"]').fill('12.50');
    await panel.locator('[name="description"]').fill('Van diesel');
    await panel.getByTestId('save-expense').click();
    await page.getByTestId('expense-list').getByText('Van diesel').waitFor();
    await page.getByTestId('month-total').getByText(money(1250)).waitFor();
    await shot('23-expense-recorded');

    await page.getByTestId('cancel-expense').click();
    const dialog = page.getByTestId('void-expense');
    await dialog.getByText('Are you sure you want to cancel the expense of ₹ 12.50').waitFor();
    await dialog.locator('[name="voidReason"]').fill('  Duplicate bill ');
    await dialog.getByTestId('confirm-void').click();
    await page.getByTestId('cancelled-badge').getByText('Reason: "Duplicate bill"').waitFor();
    await page.getByTestId('cancelled-badge').getByText('Cancelled By: Asha Admin').waitFor();
    expectEqual(await page.getByTestId('voided-total').locator('.text-xl').textContent(), '1', 'voided records');
    await page.getByTestId('month-total').getByText(money(0)).waitFor();
    await shot('24-expense-voided');
  });

  await step('the statement picker finds a customer beyond the first 100', async () => {
    const bulk = Array.from({ length: 120 }, (_, i) => `Bulk ${String(i + 1).padStart(3, '0')},+971 55 200 ${String(i).padStart(4, '0')},0`);
    const csv = ['Name,Mobile,Opening Balance', ...bulk, 'Zara Late,+971 50 111 0003,25'].join('\n');
    const summary = await invoke('import_customers_csv', { csvContent: csv, operatorId: 1 });
    expectEqual(summary.success_count, 121, 'imported customers');
    await openScreen('reports', 'reports-screen');
    await page.locator('[data-report="customer_statement"]').click();
    const picker = page.locator('[name="customer"]');
    await page.waitForFunction(() => document.querySelectorAll('[name="customer"] option').length === 100);
    expectEqual(await picker.locator('option', { hasText: 'Zara Late' }).count(), 0, 'Zara among the first 100');
    const zara = (await invoke('get_customers', { search: 'Zara Late' }))[0];
    const order = await invoke('create_order', {
      input: {
        customer_id: zara.id,
        order_date: await today(),
        priority: 'NORMAL',
        pickup_required: false,
        delivery_required: false,
        discount_value: 0,
        delivery_charge_cents: 0,
        items: [{ item_name: 'Abaya', service_name: 'Dry Clean', quantity: 1, unit_price_cents: 4200 }],
        created_by: 1,
      },
    });
    await page.locator('[name="customerSearch"]').fill('Zara');
    await picker.locator('option', { hasText: 'Zara Late' }).waitFor({ state: 'attached' });
    await page.waitForFunction((id) => document.querySelector('[name="customer"]').value === String(id), zara.id);
    await page.getByTestId('report-table').getByText(order.order_number).waitFor();
    await shot('25-statement-search');
  });

  // In Arabic the page runs right to left: a phone number, an amount or an
  // English text must still read in its own order.
  const inOrderText = async (locator, what) => expectEqual((await readsInOrder(locator)).ordered, true, `${what} reads in order`);
  await step('in Arabic the customer table keeps phone numbers and English in their order', async () => {
    await openScreen('customers', 'customers-table');
    await page.getByPlaceholder('Search name, mobile, code…').fill('Zara');
    const phone = page.getByTestId('customers-table').locator('td bdi', { hasText: '+971 50 111 0003' });
    await phone.waitFor();
    await shot('26-customers-en');
    await page.evaluate(() => localStorage.setItem('app_language', 'ar'));
    await page.reload();
    await page.getByTestId('sidebar').waitFor();
    expectEqual(await page.evaluate(() => document.documentElement.dir), 'rtl', 'page direction');
    await openScreen('customers', 'customers-table');
    await page.getByPlaceholder('Search name, mobile, code…').fill('Zara');
    await phone.waitFor();
    expectEqual(await readsInOrder(phone), { direction: 'ltr', text: '+971 50 111 0003', ordered: true }, 'phone cell');
    const cellBox = await phone.locator('xpath=..').boundingBox();
    const headBox = await page.getByTestId('customers-table').locator('th', { hasText: 'Mobile' }).locator('bdi').boundingBox();
    // The heading sits over its cells: both start at the right edge of the column.
    expectEqual(Math.abs(cellBox.x + cellBox.width - (headBox.x + headBox.width)) < 30, true, 'heading over its cells');
    await shot('27-customers-ar');
    await page.getByTestId('customers-table').getByTitle('View Ledger').click();
    const ledger = page.getByRole('dialog', { name: 'CUST-000121 · Zara Late' });
    await inOrderText(ledger.getByText('+971 50 111 0003', { exact: true }), 'the ledger heading phone');
    await page.keyboard.press('Escape');
    await ledger.waitFor({ state: 'detached' });
  });

  await step('in Arabic the reports keep their numbered titles and English labels in order, and the dashboard arrows point ahead', async () => {
    await openScreen('reports', 'reports-screen');
    const title = page.locator('[data-report="collections"] bdi').first();
    expectEqual((await readsInOrder(title)).ordered, true, 'report title order');
    await shot('28-reports-menu-ar');
    await page.locator('[data-report="orders"]').click();
    const from = page.getByTestId('report-filters').locator('bdi', { hasText: 'From:' });
    expectEqual(await readsInOrder(from), { direction: 'ltr', text: 'From:', ordered: true }, 'From label');
    const items = page.getByTestId('report-table').locator('td bdi', { hasText: ' items' }).first();
    await items.waitFor();
    expectEqual((await readsInOrder(items)).ordered, true, 'item count order');
    await shot('29-orders-report-ar');
    await openScreen('dashboard', 'dashboard-screen');
    const arrow = page.locator('[data-card="outstanding"] svg').last();
    expectEqual(await arrow.evaluate((el) => getComputedStyle(el).rotate), '180deg', 'the action arrow mirrored');
    await shot('32-dashboard-ar');
    await page.evaluate(() => localStorage.setItem('app_language', 'en'));
  });

  await step('the customers, a report and the garments on a narrow window, in English and Arabic', async () => {
    await page.setViewportSize({ width: 400, height: 820 });
    const openNarrow = async (id, shown) => {
      const inBar = page.getByTestId('bottom-nav').locator(`[data-screen="${id}"]`);
      if (await inBar.count()) await inBar.click();
      else {
        await page.getByTestId('more-menu').click();
        await page.locator(`[data-screen="${id}"]:visible`).click();
      }
      await shown.waitFor();
    };
    for (const language of ['en', 'ar']) {
      await page.evaluate((code) => localStorage.setItem('app_language', code), language);
      await page.reload();
      await page.getByTestId('bottom-nav').waitFor();
      await openNarrow('customers', page.getByPlaceholder('Search name, mobile, code…'));
      await page.getByPlaceholder('Search name, mobile, code…').fill('Zara');
      await page.getByText('+971 50 111 0003').first().waitFor();
      await shot(`30-customers-narrow-${language}`);
      await openNarrow('reports', page.getByTestId('reports-screen'));
      await page.locator('[data-report="orders"]').click();
      await page.getByText(' items').first().waitFor();
      if (language === 'ar') {
        const card = page.getByText('ORD-000001', { exact: true }).locator('xpath=../../..');
        for (const text of ['2 items', 'Expected Delivery: —', 'Customer: Walk-in Customer']) {
          expectEqual((await readsInOrder(card.getByText(text, { exact: true }))).ordered, true, `"${text}" in order`);
        }
        await page.getByTestId('report-summary').scrollIntoViewIfNeeded();
        expectEqual((await readsInOrder(page.getByTestId('report-summary').getByText('Total Clothes Handled:'))).ordered, true, 'summary label in order');
      }
      await shot(`31-orders-report-narrow-${language}`);
      // A garment card's code and name start on the same side.
      await openNarrow('pricing', page.getByTestId('pricing-card').first());
      const card = page.getByTestId('pricing-card').first();
      const textBox = (locator) =>
        locator.evaluate((el) => {
          const range = document.createRange();
          range.selectNodeContents(el);
          const { left, right } = range.getBoundingClientRect();
          return { left, right };
        });
      const code = await textBox(card.locator('bdi').first());
      const name = await textBox(card.locator('p.font-semibold'));
      const edge = (box) => (language === 'ar' ? box.right : box.left);
      expectEqual(Math.abs(edge(code) - edge(name)) < 2, true, 'the code over the name');
    }
    await page.evaluate(() => localStorage.setItem('app_language', 'en'));
    await page.setViewportSize({ width: 1400, height: 900 });
  });

  await step('no uncaught page errors', async () => {
    expectEqual(pageErrors.join('; '), '', 'page errors');
  });
} catch {
  // The failing step has been reported; the summary follows.
}
process.exit(await finish());
