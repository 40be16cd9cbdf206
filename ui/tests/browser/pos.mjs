// The counter's main road against a running headless test host (fresh
// database): sign in, open the terminal, two garments with services, a
// customer chosen and one added through the form, EXPRESS, a PERCENT
// discount, delivery and a part payment, saved with Ctrl+Enter; the stored
// order matches the page's preview; the receipt and the label carry the
// order; the tracking page decodes the receipt's code and refuses a damaged
// one. Screenshots go to the repository's artifacts/browser/ folder.
//
//   node tests/browser/pos.mjs http://127.0.0.1:PORT
import { expectEqual, hostInvoker, openBrowser, setUpThroughHost, submitSignIn } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: pos.mjs HOST_URL');
  process.exit(2);
}

const invoke = hostInvoker(baseUrl);

const { page, step, shot, pageErrors, finish } = await openBrowser('pos');

function expectIncludes(text, part, what) {
  if (!text.includes(part)) throw new Error(`${what}: ${JSON.stringify(part)} not in ${JSON.stringify(text)}`);
}

const cents = (text) => Math.round(Number(text.replace(/[^\d.]/g, '')) * 100);
const testId = (id) => page.getByTestId(id);

let orderNumber = '';
let orderId = 0;
let preview = {};
let trackingUrl = '';

try {
  await step('a shop with a customer', async () => {
    await setUpThroughHost(invoke, { company_name: 'Quorvel Test Laundry', region: 'UAE', currency_symbol: 'AED', tax_enabled: 'true', tax_rate: '500', company_phone: '+971 4 000 0000' });
    const saved = await invoke('save_customer', {
      input: { name: 'Fatima Rahman', mobile: '+971501112233', created_by: 1 },
    });
    if (!(saved.id > 0)) throw new Error(`save_customer answered ${JSON.stringify(saved)}`);
  });

  await step('sign in and open the terminal', async () => {
    await page.goto(baseUrl);
    await submitSignIn(page, 'admin', 'admin-pass-1');
    await page.locator('aside [data-screen="pos"]').click();
    await testId('pos-grid').waitFor();
    await testId('pos-item').first().waitFor();
  });

  await step('two garments with services', async () => {
    await testId('pos-item').nth(0).click();
    const picker = page.getByRole('dialog');
    await picker.getByRole('button', { name: '+' }).click();
    await picker.getByRole('button', { name: 'Save', exact: true }).click();
    await testId('pos-item').nth(1).click();
    const prices = page.getByRole('dialog').locator('.grid button');
    if ((await prices.count()) > 2) await prices.nth(1).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Save', exact: true }).click();
    expectEqual(await testId('cart-line').count(), 2, 'cart lines');
  });

  await step('choose a customer, then add one through the form', async () => {
    await page.getByLabel('Customer', { exact: true }).fill('fatima');
    await testId('customer-list').getByRole('button', { name: /Fatima Rahman/ }).click();
    expectIncludes(await testId('customer-line').innerText(), '+971501112233', 'selected customer line');
    await page.getByLabel('Customer', { exact: true }).fill('+971 55 765 4321');
    await testId('customer-list').getByRole('button', { name: /Create New Customer/ }).click();
    const form = page.getByRole('dialog', { name: 'Add New Customer' });
    expectEqual(await form.locator('[name="mobile"]').inputValue(), '+971 55 765 4321', 'mobile passed to the form');
    await form.locator('[name="name"]').fill('Omar Haddad');
    await form.getByRole('button', { name: 'Create Customer' }).click();
    await form.waitFor({ state: 'detached' });
    expectEqual(await page.getByLabel('Customer', { exact: true }).inputValue(), 'Omar Haddad', 'new customer selected');
    expectIncludes(await testId('customer-line').innerText(), 'CUST-', 'new customer code');
  });

  await step('EXPRESS, a PERCENT discount, delivery and a part payment', async () => {
    await page.getByRole('button', { name: /^EXPRESS \+/ }).click();
    await page.getByLabel('Discount type').selectOption('PERCENT');
    await page.getByLabel('Discount', { exact: true }).fill('10');
    await page.getByLabel('Delivery fee').fill('15');
    await page.getByLabel('Amount received').fill('20');
    await page.getByLabel('Order notes').fill('Starch the collars');
    for (const [key, id] of [
      ['subtotal_cents', 'total-subtotal'],
      ['surcharge_cents', 'total-surcharge'],
      ['discount_cents', 'total-discount'],
      ['delivery_charge_cents', 'total-delivery'],
      ['tax_cents', 'total-tax'],
      ['grand_total_cents', 'total-grand'],
    ]) {
      preview[key] = cents(await testId(id).innerText());
    }
    if (!(preview.surcharge_cents > 0 && preview.discount_cents > 0 && preview.tax_cents > 0)) throw new Error(JSON.stringify(preview));
    await shot('pos-01-terminal');
  });

  await step('Ctrl+Enter saves and the success dialog shows the number', async () => {
    await page.keyboard.press('Control+Enter');
    await testId('order-success').waitFor();
    orderNumber = (await testId('order-number').innerText()).trim();
    if (!/^ORD-\d{6}$/.test(orderNumber)) throw new Error(`order number ${orderNumber}`);
    expectEqual(cents(await testId('order-total').innerText()), preview.grand_total_cents, 'dialog total');
    await shot('pos-02-success');
  });

  await step('the stored order carries the preview’s money', async () => {
    const rows = await invoke('list_orders', { search: orderNumber, limit: 1, offset: 0 });
    orderId = rows[0].id;
    const d = await invoke('get_order_details', { orderId });
    expectEqual(
      {
        subtotal_cents: d.subtotal_cents,
        surcharge_cents: d.priority_surcharge_amount_cents,
        discount_cents: d.discount_amount_cents,
        delivery_charge_cents: d.delivery_charge_cents,
        tax_cents: d.tax_amount_cents,
        grand_total_cents: d.grand_total_cents,
      },
      preview,
      'stored figures',
    );
    expectEqual([d.priority, d.discount_type, d.amount_paid_cents, d.payment_status, d.customer_name], ['EXPRESS', 'PERCENT', 2000, 'PARTIALLY_PAID', 'Omar Haddad'], 'order');
  });

  await step('the receipt and the label are in the page with the order', async () => {
    const receipt = await page.locator('#thermal-receipt').textContent();
    for (const part of [orderNumber, 'QUORVEL TEST LAUNDRY', 'Omar Haddad', 'PARTIALLY PAID', 'PAY METHOD: CASH', 'GRAND TOTAL', `${(preview.grand_total_cents / 100).toFixed(2)} AED`, 'Scan to track order: track.sudvance.example/track']) {
      expectIncludes(receipt, part, 'receipt');
    }
    expectIncludes(receipt, 'In Words: AED ', 'receipt words');
    const label = await page.locator('#qr-only-print-label').textContent();
    for (const part of ['QUORVEL TEST LAUNDRY', `#${orderNumber}`, 'Omar Haddad', 'Total Qty: 3 pcs', 'Scan to Track Live Order Status']) expectIncludes(label, part, 'label');
    trackingUrl = await page.locator('#thermal-receipt [data-testid="receipt-qr"]').getAttribute('data-qr-text');
    expectEqual(await page.locator('#qr-only-print-label [data-testid="label-qr"]').getAttribute('data-qr-text'), trackingUrl, 'label code');
    if (!trackingUrl.startsWith('https://track.sudvance.example/track?d=')) throw new Error(trackingUrl);
  });

  await step('the invoice preview draws the PDF', async () => {
    await testId('view-invoice').click();
    await page.locator('.invoice-sheet canvas').first().waitFor();
    await page.locator('#invoice-print-pages .textLayer span', { hasText: orderNumber }).first().waitFor({ state: 'attached' });
    await shot('pos-03-invoice-preview');
    await page.getByRole('button', { name: 'Close Preview' }).click();
    await testId('order-success').waitFor();
  });

  await step('the tracking page decodes the receipt’s code', async () => {
    const d = new URL(trackingUrl).searchParams.get('d');
    await page.goto(`${baseUrl}/track/index.html?d=${d}`);
    await page.locator('#content').waitFor();
    expectEqual(await page.locator('#order-number').innerText(), orderNumber, 'tracking order number');
    expectEqual(await page.locator('#customer').innerText(), 'Omar Haddad', 'tracking customer');
    expectEqual(await page.locator('#phase').innerText(), 'Processing', 'tracking phase');
    expectEqual(await page.locator('#items tr').count(), 2, 'tracking rows');
    expectIncludes(await page.locator('#grand').innerText(), (preview.grand_total_cents / 100).toFixed(2), 'tracking total');
    await shot('pos-04-tracking');
  });

  await step('a damaged tracking code shows the error view', async () => {
    const d = new URL(trackingUrl).searchParams.get('d');
    await page.goto(`${baseUrl}/track/index.html?d=${d.slice(0, 41)}%%`);
    await page.locator('#error').waitFor();
    expectEqual(await page.locator('#content').isVisible(), false, 'content hidden');
    await page.goto(`${baseUrl}/track/index.html?d=${encodeURIComponent('eyJuIjoiPGltZyBzcmM9eCBvbmVycm9yPWFsZXJ0KDEpPiJ9')}`);
    await page.locator('#content').waitFor();
    expectEqual(await page.locator('#order-number').innerText(), '<img src=x onerror=alert(1)>', 'markup shown as text');
    expectEqual(await page.locator('#order-number img').count(), 0, 'no element made from the payload');
    await shot('pos-05-tracking-error');
  });

  await step('no uncaught page errors', async () => {
    expectEqual(pageErrors.join('; '), '', 'page errors');
  });
} catch {
  // The failing step has been reported; the summary follows.
}
process.exit(await finish());
