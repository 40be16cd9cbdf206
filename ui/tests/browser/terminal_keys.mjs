// The counter under real hands, against a running headless test host (fresh
// database): Esc with the customer list or the add-customer dialog open
// closes only that and keeps the cart; an amount received above the total
// saves a payment of the total and shows the change, and the orders list's
// banner then moves nothing; the narrow terminal's
// "Save Order" is the element under its own centre at 360, 400 and 430 px
// and saves; an item whose service was deleted in its editor saves.
// F1–F4 do not leave the terminal while a list or dialog is open. In Arabic
// the English texts, codes, phone numbers and amounts of both terminals and
// the success dialog read in their own order and the back arrow is mirrored;
// a narrow card shows the item's own price for the chosen service.
// Screenshots of the terminal, wide and narrow, in English and Arabic, go to
// the repository's artifacts/browser/ folder.
//
//   node tests/browser/terminal_keys.mjs http://127.0.0.1:PORT
import { expectEqual, hostInvoker, openBrowser, setUpThroughHost, readsInOrder } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: terminal_keys.mjs HOST_URL');
  process.exit(2);
}

const invoke = hostInvoker(baseUrl);
const { page, step, shot, pageErrors, finish } = await openBrowser('terminal-keys');
const testId = (id) => page.getByTestId(id);
const cents = (text) => Math.round(Number(text.replace(/[^\d.]/g, '')) * 100);
const money = (c) => `AED ${(c / 100).toFixed(2)}`;
const WIDE = { width: 1400, height: 900 };

async function signIn(language = 'en') {
  await page.goto(baseUrl);
  await page.evaluate((code) => localStorage.setItem('app_language', code), language);
  await page.reload();
  const login = testId('login-screen');
  await page.locator('[data-testid="login-screen"]:visible, [data-testid="sidebar"]:visible, [data-testid="bottom-nav"]:visible').first().waitFor();
  if (await login.isVisible()) {
    await page.locator('[name="username"]').fill('admin');
    await page.locator('[name="password"]').fill('admin-pass-1');
    await login.locator('button[type="submit"]').click();
  }
}

async function openWideTerminal(language = 'en') {
  await page.setViewportSize(WIDE);
  await signIn(language);
  await page.locator('aside [data-screen="pos"]').click();
  await testId('pos-item').first().waitFor();
}

async function addFirstItem() {
  await testId('pos-item').first().click();
  await page.getByRole('dialog').locator('button[type="submit"]').click();
}

/** Whether the element under the centre of `locator` is it or inside it: what a tap there reaches. */
function hitAtCentre(locator) {
  return locator.evaluate((el) => {
    const box = el.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return el === hit || el.contains(hit);
  });
}

try {
  await step('a shop with a customer', async () => {
    await setUpThroughHost(invoke, { company_name: 'Counter Keys Laundry', region: 'UAE', currency_symbol: 'AED', tax_enabled: 'false' });
    await invoke('save_customer', { input: { name: 'Fatima Rahman', mobile: '+971501112233', created_by: 1 } });
  });

  let newOrderY = 0;
  await step('the orders list without a banner', async () => {
    await page.setViewportSize(WIDE);
    await signIn();
    await page.locator('aside [data-screen="orders"]').click();
    newOrderY = (await page.locator('#new-order-btn').boundingBox()).y;
  });

  await step('F3 leaves the customer list open, Esc closes it and keeps the cart', async () => {
    await openWideTerminal();
    await addFirstItem();
    await page.getByLabel('Customer', { exact: true }).fill('fat');
    await testId('customer-list').getByRole('button', { name: /Fatima Rahman/ }).waitFor();
    await page.keyboard.press('F3');
    expectEqual(await testId('customer-list').isVisible(), true, 'list still open after F3');
    await page.keyboard.press('Escape');
    await testId('customer-list').waitFor({ state: 'detached' });
    expectEqual(await testId('pos-terminal').isVisible(), true, 'terminal still open');
    expectEqual(await testId('cart-line').count(), 1, 'cart lines after Esc');
  });

  await step('↓ and Enter choose a customer from the list', async () => {
    await page.getByLabel('Customer', { exact: true }).focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    expectEqual(await page.getByLabel('Customer', { exact: true }).inputValue(), 'Fatima Rahman', 'customer chosen by keys');
  });

  await step('F2 and F4 leave the add-customer dialog open, Esc closes it and keeps the cart', async () => {
    await page.getByRole('button', { name: '+ Add Customer' }).click();
    const form = page.getByRole('dialog', { name: 'Add New Customer' });
    await form.waitFor();
    expectEqual(await form.evaluate((el) => el.contains(document.activeElement) && document.activeElement.tagName), 'INPUT', 'focus in the first field');
    for (const key of ['F2', 'F4']) await page.keyboard.press(key);
    expectEqual(await form.isVisible(), true, 'dialog still open after F2 and F4');
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });
    expectEqual(await testId('pos-terminal').isVisible(), true, 'terminal still open');
    expectEqual(await testId('cart-line').count(), 1, 'cart lines after Esc');
    await testId('shortcut-hints').getByText('Ctrl+Enter').waitFor();
  });

  let grand = 0;
  let orderNumber = '';
  await step('an amount above the total shows the change, then saves a payment of the total', async () => {
    grand = cents(await testId('total-grand').innerText());
    const saveBox = await testId('save-order').boundingBox();
    await page.getByLabel('Amount received').fill(((grand + 1475) / 100).toFixed(2));
    expectEqual(await testId('change-line').innerText(), 'Change: AED 14.75', 'change line');
    expectEqual((await testId('save-order').boundingBox()).y, saveBox.y, 'save button did not move');
    await shot('terminal-01-wide-en');
    await testId('save-order').click();
    await testId('order-success').waitFor();
    expectEqual(await testId('order-change').innerText(), 'AED 14.75', 'change on the success dialog');
    expectEqual(await page.locator('[role="alert"]').count(), 0, 'no refusal');
    orderNumber = (await testId('order-number').innerText()).trim();
    const [row] = await invoke('list_orders', { search: orderNumber, limit: 1, offset: 0 });
    const d = await invoke('get_order_details', { orderId: row.id });
    expectEqual([d.amount_paid_cents, d.grand_total_cents, d.payment_status], [grand, grand, 'PAID'], 'stored payment');
    await shot('terminal-02-change');
    await page.keyboard.press('Escape');
    await testId('order-banner').waitFor();
    expectEqual((await page.locator('#new-order-btn').boundingBox()).y, newOrderY, 'the banner moved the list');
  });

  // In Arabic the page runs right to left; English texts, codes, phone
  // numbers and amounts must still read in their own order.
  const inOrder = async (locator, what) => expectEqual((await readsInOrder(locator)).ordered, true, `${what} reads in order`);
  const placeholderIsolated = (locator) => locator.evaluate((el) => getComputedStyle(el, '::placeholder').unicodeBidi);

  await step('the wide terminal in Arabic', async () => {
    await openWideTerminal('ar');
    await addFirstItem();
    expectEqual(await page.evaluate(() => document.documentElement.dir), 'rtl', 'direction');
    await inOrder(page.getByText('No customer selected. Please select a customer or click Walk-in.'), 'the no-customer warning');
    for (const name of ['Customer', 'Search items', 'Amount received', 'Order notes']) {
      expectEqual(await placeholderIsolated(page.getByLabel(name, { exact: true })), 'plaintext', `placeholder of ${name}`);
    }
    expectEqual(await testId('pos-item').nth(1).locator('span').evaluate((el) => getComputedStyle(el).direction), 'ltr', 'an English item name');
    // The enlarged photo of the card nearest the sidebar opens toward the grid, not over the sidebar.
    await page.getByTitle('Hover to view enlarged photo').first().hover();
    const peek = testId('item-peek');
    await peek.waitFor();
    const sidebar = await testId('sidebar').boundingBox();
    const peekBox = await peek.boundingBox();
    expectEqual(peekBox.x + peekBox.width <= sidebar.x, true, 'the enlarged photo clear of the sidebar');
    await page.mouse.move(0, 0);
    const line = testId('cart-line');
    await inOrder(line.locator('p').nth(1).locator('bdi').last(), 'the line price');
    await page.getByRole('button', { name: /EXPRESS/ }).click();
    await inOrder(testId('total-surcharge'), 'the surcharge');
    await inOrder(page.locator('dt', { hasText: 'Surcharge' }), 'the surcharge label');
    expectEqual(
      await page.getByRole('button', { name: 'Back to Orders' }).locator('svg').evaluate((el) => getComputedStyle(el).rotate),
      '180deg',
      'the back arrow mirrored',
    );
    await page.getByLabel('Customer', { exact: true }).fill('fat');
    await testId('customer-list').getByRole('button', { name: /Fatima Rahman/ }).click();
    await inOrder(testId('customer-line'), 'the customer code and mobile');
    await page.getByLabel('Amount received').fill('100');
    await inOrder(testId('change-line'), 'the change line');
    await shot('terminal-03-wide-ar');
    await testId('save-order').click();
    const success = testId('order-success');
    await success.waitFor();
    for (const label of ['Customer:', 'Total Amount:', 'Change:']) await inOrder(success.locator('dt', { hasText: label }), label);
    await inOrder(testId('order-total'), 'the total');
    await shot('terminal-05-success-ar');
    await testId('close-next').click();
  });

  for (const [width, language] of [
    [400, 'en'],
    [360, 'en'],
    [430, 'en'],
    [400, 'ar'],
  ]) {
    await step(`at ${width}×820 (${language}) the sheet's Save Order is under its own centre and saves`, async () => {
      await page.setViewportSize({ width, height: 820 });
      await signIn(language);
      await testId('bottom-nav').locator('[data-screen="pos"]').click();
      await testId('mobile-pos').waitFor();
      // The card's price is the item's own for the chosen service, as the
      // desktop terminal's service picker offers it.
      await testId('mobile-pos').getByRole('button', { name: 'Steam Press', exact: true }).click();
      const item = testId('mobile-pos').locator('.grid > button').first();
      const name = await item.locator('span.line-clamp-2').innerText();
      const price = (await invoke('get_pos_init_data')).items.find((i) => i.name === name).prices.find((p) => p.service_name === 'Steam Press');
      expectEqual(await item.locator('bdi').innerText(), `${(price.price_cents / 100).toFixed(2)} AED`, `price of ${name}`);
      await item.click();
      await item.click();
      await page.getByRole('button', { name: /View Order Cart/ }).click();
      const save = testId('save-order');
      await save.waitFor();
      await testId('cart-sheet-body').evaluate((el) => el.scrollTo(0, el.scrollHeight));
      expectEqual(await hitAtCentre(save), true, 'Save Order under its own centre');
      expectEqual(await hitAtCentre(page.getByRole('dialog').getByRole('button', { name: 'Close', exact: true })), true, 'Close under its own centre');
      if (language === 'ar') {
        await inOrder(page.getByText('2 items selected'), 'the pieces line');
        await inOrder(testId('mobile-cart-line').locator('bdi').last(), 'the line total');
        await inOrder(testId('mobile-totals').locator('dd').last(), 'the grand total');
        expectEqual(await placeholderIsolated(page.getByPlaceholder('Instructions...')), 'plaintext', 'placeholder of the notes');
      }
      if (width === 400) await shot(`terminal-04-narrow-${language}`);
      await save.click();
      await testId('order-success').waitFor();
      await testId('close-next').click();
      await testId('order-success').waitFor({ state: 'detached' });
    });
  }

  await step('an item whose service was deleted in the editor saves', async () => {
    await page.setViewportSize(WIDE);
    await signIn();
    const serviceId = await invoke('create_service', { name: 'Zz Steam Shine', description: 'test' });
    const services = await invoke('get_services');
    const wash = services.find((s) => s.name === 'Wash & Fold');
    await invoke('save_item_with_pricing', {
      id: null,
      itemCode: 'ZZ-COAT',
      name: 'Zz Coat',
      categoryId: null,
      imagePath: null,
      description: null,
      prices: [
        { service_id: wash.id, service_name: wash.name, price_cents: 900 },
        { service_id: serviceId, service_name: 'Zz Steam Shine', price_cents: 1500 },
      ],
    });
    await page.locator('aside [data-screen="pricing"]').click();
    await page.getByPlaceholder('Search by garment name, item code, or category...').fill('ZZ-COAT');
    await page.getByRole('button', { name: 'Edit Rate' }).first().click();
    const editor = page.getByRole('dialog', { name: 'Edit Garment Rate: Zz Coat' });
    page.once('dialog', (box) => void box.accept());
    await editor.getByRole('button', { name: 'Delete service Zz Steam Shine' }).click();
    await editor.getByLabel('Price Zz Steam Shine').waitFor({ state: 'detached' });
    await editor.getByRole('button', { name: 'Save' }).click();
    await editor.waitFor({ state: 'detached' });
    const coat = (await invoke('get_items')).find((i) => i.item_code === 'ZZ-COAT');
    expectEqual(
      coat.prices.map((p) => [p.service_id, p.price_cents]),
      [[wash.id, 900]],
      'stored prices',
    );
  });

  await step('no uncaught page errors', async () => {
    expectEqual(pageErrors.join('; '), '', 'page errors');
  });
} catch {
  // The failing step has been reported; the summary follows.
}
process.exit(await finish());
