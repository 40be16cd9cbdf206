// The orders screen against a running headless test host (fresh database):
// a shop with seventeen orders made through the commands; the list filters by
// status, payment and search and pages by fifteen; the drawer of one order
// changes its status, records and voids a payment, edits its items and shows
// the stored total, prints the receipt and the QR sticker, opens the WhatsApp
// message and the invoice, schedules a delivery and cancels the order with a
// reason; a cashier sees no void button, and cancelling a paid order is
// told why it cannot; Esc closes a dialog first, then the drawer.
//
//   node tests/browser/orders.mjs http://127.0.0.1:PORT
import { expectEqual, hostInvoker, openBrowser, setUpThroughHost, submitSignIn } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: orders.mjs HOST_URL');
  process.exit(2);
}

const invoke = hostInvoker(baseUrl);

// The page's print and window.open reach these counters instead of a dialog or a tab.
const stubs = `
  window.__printCalls = 0;
  window.print = () => { window.__printCalls += 1; };
  window.__opened = [];
  window.open = (url) => { window.__opened.push(String(url)); return null; };
`;
const { page, step, shot, pageErrors, finish } = await openBrowser('orders', { bridgeScript: stubs });
const testId = (id) => page.getByTestId(id);
const drawer = () => testId('order-details');
const rows = () => testId('order-row');

function expectIncludes(text, part, what) {
  if (!text.includes(part)) throw new Error(`${what}: ${JSON.stringify(part)} not in ${JSON.stringify(text)}`);
}

async function signIn(username, password) {
  await page.goto(baseUrl);
  await submitSignIn(page, username, password);
  await page.locator('aside [data-screen="orders"]').click();
  await testId('orders-list').waitFor();
}

async function expectRowCount(count, what) {
  await page.waitForFunction(
    (n) => !document.body.innerText.includes('Loading orders...') && document.querySelectorAll('[data-testid="order-row"]').length === n,
    count,
  ).catch(() => {});
  expectEqual(await rows().count(), count, what);
}

const orderInput = (customerId, unitCents, quantity, payment = null) => ({
  customer_id: customerId,
  order_date: '2026-03-14',
  expected_delivery_date: '2026-03-16',
  priority: 'NORMAL',
  pickup_required: false,
  delivery_required: false,
  discount_value: 0,
  delivery_charge_cents: 0,
  items: [{ item_name: 'Shirt', service_name: 'Wash', quantity, unit_price_cents: unitCents }],
  payment,
  created_by: 1,
});

let fatimaOrder = '';
let paidOrder = '';

try {
  await step('a shop with seventeen orders and a cashier', async () => {
    await setUpThroughHost(invoke, { company_name: 'Quorvel Orders Laundry', region: 'UAE', currency_symbol: 'AED', tax_enabled: 'true', tax_rate: '500', company_phone: '+971 4 000 0000' });
    const fatima = await invoke('save_customer', { input: { name: 'Fatima Rahman', mobile: '+971 50-111 2233', address: 'Villa 9', area: 'Jumeirah', created_by: 1 } });
    const omar = await invoke('save_customer', { input: { name: 'Omar Haddad', mobile: '+971557654321', created_by: 1 } });
    fatimaOrder = (await invoke('create_order', { input: orderInput(fatima.id, 1000, 2) })).order_number;
    for (let i = 0; i < 15; i++) await invoke('create_order', { input: orderInput(omar.id, 500 + i, 1) });
    const paid = await invoke('create_order', { input: orderInput(omar.id, 2000, 1, { amount_cents: 2100, payment_method: 'CASH' }) });
    paidOrder = paid.order_number;
    await invoke('update_order_status', { orderId: paid.order_id, newStatus: 'COMPLETED', userId: 1 });
    await invoke('create_user', { name: 'Carl Cashier', username: 'carl', passwordCleartext: 'cashier-pass-1', mobile: null, email: null, role: 'CASHIER' });
  });

  await step('the list opens on active work and pages by fifteen', async () => {
    await signIn('admin', 'admin-pass-1');
    await expectRowCount(15, 'first page');
    expectEqual(await testId('orders-page').innerText(), 'Page 1', 'page label');
    expectEqual(await page.getByRole('button', { name: 'Previous page' }).isDisabled(), true, 'back disabled on page 1');
    await page.getByRole('button', { name: 'Next page' }).click();
    await expectRowCount(1, 'second page');
    expectEqual(await testId('orders-page').innerText(), 'Page 2', 'page label');
    expectEqual(await page.getByRole('button', { name: 'Next page' }).isDisabled(), true, 'forward disabled on a short page');
    expectIncludes(await rows().first().innerText(), fatimaOrder, 'oldest active order last');
    await shot('orders-01-list');
  });

  await step('filters by status and payment, and searches', async () => {
    await page.locator('[data-filter="COMPLETED"]').click();
    await expectRowCount(1, 'completed orders');
    expectEqual(await testId('orders-page').innerText(), 'Page 1', 'a filter returns to page 1');
    expectIncludes(await rows().first().innerText(), paidOrder, 'the completed order');
    await page.locator('[data-filter="PAID"]').click();
    await expectRowCount(1, 'paid orders');
    await page.locator('[data-filter="ALL"]').click();
    await expectRowCount(15, 'all orders, first page');
    await page.getByLabel('Search orders').fill('111 2233');
    await expectRowCount(1, 'search by mobile');
    expectIncludes(await rows().first().innerText(), 'Fatima Rahman', 'found by mobile');
    await page.getByLabel('Search orders').fill('ord-');
    await expectRowCount(15, 'search by number');
    await page.getByLabel('Search orders').fill('Fatima');
    await expectRowCount(1, 'search by name');
  });

  await step('the drawer moves the order to its next status', async () => {
    await rows().first().click();
    await drawer().waitFor();
    await page.waitForFunction((n) => document.querySelector('[data-testid="drawer-order-number"]')?.textContent === n, fatimaOrder);
    await testId('update-status').click();
    expectEqual(await page.locator('[name="targetStatus"]').inputValue(), 'PROCESSING', 'next status preselected');
    await page.locator('[name="statusNotes"]').fill('Into the wash');
    await testId('confirm-status').click();
    await testId('status-dialog').waitFor({ state: 'detached' });
    await drawer().getByTestId('status-badge').getByText('PROCESSING').waitFor();
    await drawer().getByText('Into the wash').waitFor();
    await shot('orders-02-drawer');
  });

  await step('records a payment and voids it as the administrator', async () => {
    await testId('record-payment').click();
    expectEqual(await page.locator('[name="paymentAmount"]').inputValue(), '21', 'outstanding prefilled');
    await page.locator('[name="paymentAmount"]').fill('30');
    await testId('submit-payment').click();
    await testId('payment-dialog').getByText('Payment amount cannot exceed outstanding balance: AED 21.00').waitFor();
    await page.locator('[name="paymentAmount"]').fill('5');
    await page.locator('[name="paymentReference"]').fill(' TXN-9 ');
    await testId('submit-payment').click();
    await testId('payment-dialog').waitFor({ state: 'detached' });
    await drawer().getByText('Ref: TXN-9').waitFor();
    expectEqual(await testId('outstanding').innerText(), 'AED 16.00', 'outstanding after the payment');
    await testId('void-payment').click();
    expectEqual(await testId('confirm-void-payment').isDisabled(), true, 'no void without a reason');
    await page.locator('[name="voidReason"]').fill('Wrong amount');
    await testId('confirm-void-payment').click();
    await testId('void-dialog').waitFor({ state: 'detached' });
    await drawer().getByText('Cancelled by admin: "Wrong amount"').waitFor();
    expectEqual(await testId('outstanding').innerText(), 'AED 21.00', 'outstanding after the void');
    expectEqual(await testId('void-payment').count(), 0, 'no void button on a voided payment');
  });

  await step('edits the items and shows the stored total', async () => {
    await testId('edit-items').click();
    await testId('item-editor').waitFor();
    expectEqual(await testId('editor-grand-total').innerText(), 'Grand Total: AED 21.00', 'editor total before');
    await testId('edit-line').first().getByRole('button', { name: '+', exact: true }).click();
    expectEqual(await testId('editor-grand-total').innerText(), 'Grand Total: AED 31.50', 'editor total with the shop’s tax');
    await testId('save-items').click();
    await testId('item-editor').waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.querySelector('[data-testid="grand-total"]')?.textContent === 'AED 31.50');
    const stored = await invoke('list_orders', { search: fatimaOrder, limit: 1, offset: 0 });
    expectEqual(stored[0].grand_total_cents, 3150, 'stored grand total');
  });

  await step('prints the receipt and the QR sticker, and opens WhatsApp', async () => {
    await testId('order-actions').click();
    await testId('print-receipt').click();
    await page.waitForFunction(() => window.__printCalls === 1);
    expectEqual(await page.evaluate(() => document.body.classList.contains('print-receipt-mode')), true, 'receipt print mode');
    const receipt = await page.locator('#thermal-receipt').textContent();
    for (const part of [fatimaOrder, 'Fatima Rahman', '31.50 AED']) expectIncludes(receipt, part, 'receipt');
    await testId('order-actions').click();
    await testId('show-qr').click();
    await page.locator('#qr-modal-preview img').waitFor();
    expectIncludes(await testId('qr-dialog').innerText(), 'Items Qty: 3 | Due: 2026-03-16', 'QR dialog');
    await testId('print-sticker').click();
    await page.waitForFunction(() => window.__printCalls === 2);
    expectEqual(await page.evaluate(() => document.body.classList.contains('print-qr-mode')), true, 'label print mode');
    const download = page.waitForEvent('download');
    await testId('download-qr').click();
    expectEqual((await download).suggestedFilename(), `${fatimaOrder}-QR.png`, 'QR picture file');
    await page.getByRole('dialog', { name: /QR Tracking Code/ }).getByRole('button', { name: 'Close' }).click();
    await testId('order-actions').click();
    await testId('share-whatsapp').click();
    const opened = await page.waitForFunction(() => window.__opened[0]).then((h) => h.jsonValue());
    const url = new URL(opened);
    expectEqual(url.origin + url.pathname, 'https://wa.me/971501112233', 'chat address');
    expectIncludes(url.searchParams.get('text'), `Your order *#${fatimaOrder}* is currently in status: *PROCESSING*.`, 'message');
  });

  await step('previews the invoice and schedules a delivery', async () => {
    await testId('order-actions').click();
    await testId('print-invoice-action').click();
    await page.locator('.invoice-sheet canvas').first().waitFor();
    await page.getByRole('button', { name: `Download PDF (Invoice-${fatimaOrder}.pdf)` }).waitFor();
    await page.getByRole('button', { name: 'Close Preview' }).click();
    await testId('add-task').click();
    await testId('logistics-dialog').waitFor();
    await page.waitForFunction(() => document.querySelector('[name="taskAddress"]')?.value === 'Villa 9, Jumeirah');
    await page.locator('[name="taskDate"]').fill('2026-03-16');
    await page.locator('[name="taskSlot"] option').nth(1).waitFor({ state: 'attached' });
    await page.locator('[name="taskSlot"]').selectOption({ index: 1 });
    const slotName = (await page.locator('[name="taskSlot"] option').nth(1).innerText()).split(' (')[0];
    await page.locator('[name="taskNotes"]').fill('Ring twice');
    await testId('schedule-task').click();
    await testId('logistics-dialog').waitFor({ state: 'detached' });
    const task = testId('order-task');
    await task.waitFor();
    for (const part of ['DELIVERY', 'SCHEDULED', `2026-03-16 ${slotName}`, 'Villa 9, Jumeirah', '"Ring twice"']) expectIncludes(await task.innerText(), part, 'task');
  });

  await step('cancels the order with a reason', async () => {
    await testId('cancel-order').click();
    expectEqual(await page.locator('#confirm-cancel-btn').isDisabled(), true, 'no cancel without a reason');
    await page.locator('[name="cancelReason"]').fill('Customer request');
    await page.locator('#confirm-cancel-btn').click();
    await testId('cancel-dialog').waitFor({ state: 'detached' });
    await drawer().getByTestId('status-badge').getByText('CANCELLED').waitFor();
    await drawer().getByText('Cancelled: Customer request').waitFor();
    expectEqual(await testId('update-status').count(), 0, 'no status change once cancelled');
    expectEqual(await testId('cancel-order').count(), 0, 'no second cancel');
    expectEqual(await testId('edit-items').isDisabled(), true, 'no item edits once cancelled');
    await drawer().getByRole('button', { name: 'Close', exact: true }).last().click();
    await drawer().waitFor({ state: 'detached' });
    await shot('orders-03-cancelled');
  });

  await step('a cashier sees payments without a void button', async () => {
    await page.locator('[data-testid="sign-out"]').click();
    await signIn('carl', 'cashier-pass-1');
    await page.locator('[data-filter="PAID"]').click();
    await expectRowCount(1, 'paid orders');
    await rows().first().click();
    await drawer().getByTestId('payment-entry').waitFor();
    expectEqual(await testId('void-payment').count(), 0, 'cashier void button');
    expectEqual(await testId('record-payment').count(), 0, 'nothing left to pay');
  });

  await step('a cashier cancelling a paid order is told why it cannot be; Esc closes the dialog, then the drawer', async () => {
    await page.keyboard.press('Escape');
    await drawer().waitFor({ state: 'detached' });
    const omar = (await invoke('get_customers', { search: 'Omar Haddad' }))[0];
    const paid = await invoke('create_order', { input: orderInput(omar.id, 3000, 1, { amount_cents: 1000, payment_method: 'CASH' }) });
    await page.locator('[data-filter="ALL"]').click();
    await page.getByLabel('Search orders').fill(paid.order_number);
    await expectRowCount(1, 'the part-paid order');
    await rows().first().click();
    await drawer().getByTestId('payment-entry').waitFor();
    await testId('cancel-order').click();
    const reason = page.locator('[name="cancelReason"]');
    expectEqual(await reason.evaluate((el) => el === document.activeElement), true, 'the reason field has the focus');
    await reason.fill('Customer changed mind');
    await page.locator('#confirm-cancel-btn').click();
    const alert = testId('cancel-dialog').getByRole('alert');
    await alert.waitFor();
    expectIncludes(await alert.innerText(), 'This order cannot be cancelled', 'the plain sentence');
    await page.keyboard.press('Escape');
    await testId('cancel-dialog').waitFor({ state: 'detached' });
    expectEqual(await drawer().isVisible(), true, 'the drawer stays after Esc closes the dialog');
    await page.keyboard.press('Escape');
    await drawer().waitFor({ state: 'detached' });
    expectEqual(await testId('orders-list').isVisible(), true, 'the list stays');
  });

  await step('no uncaught page errors', async () => {
    expectEqual(pageErrors.join('; '), '', 'page errors');
  });
} catch {
  // The failing step has been reported; the summary follows.
}
process.exit(await finish());
