// The screens as a whole against a running headless test host on a fresh
// database holding a row for every report: each of the ten reports opened
// right after each of the others without a page error, and in Arabic every
// screen walked value by value (phones, order numbers, codes, amounts,
// dates, counts and English labels must read in their own order), with a
// customer whose mobile is "+971 55 234 5678"; the dialogs of the orders,
// schedule, expenses, customers and catalogue too, and Settings at 400 px
// wide. Screenshots go to the repository's artifacts/browser/.
//
//   node tests/browser/screens.mjs http://127.0.0.1:PORT
import { everyPairOnce } from './everyPairOnce.mjs';
import { expectEqual, misreadFields, misreadValues, openBrowser, pageDate, readsInOrder, setUpThroughBridge } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: screens.mjs HOST_URL');
  process.exit(2);
}

const { page, step, shot, field, finish, pageErrors } = await openBrowser('screens');
await page.setViewportSize({ width: 1400, height: 900 });

const MOBILE = '+971 55 234 5678';
const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QS_BRIDGE__.invoke(c, a), [cmd, args]);
const testId = (id) => page.getByTestId(id);
const today = () => pageDate(page);
const openScreen = async (id) => {
  const item = page.locator(`aside [data-screen="${id}"]`);
  // The driver board has no sidebar item: the sidebar's published setter opens it.
  if (await item.count()) await item.click();
  else await page.evaluate((screen) => window.__setScreen(screen), id);
};
// The narrow layout's bar, else its menu; a screen in neither through the sidebar's published setter.
const openNarrow = async (id) => {
  const inBar = testId('bottom-nav').locator(`[data-screen="${id}"]`);
  if (await inBar.count()) return inBar.click();
  await testId('more-menu').click();
  await page.getByText('More Features').waitFor();
  const inMenu = page.locator(`[data-screen="${id}"]:visible`);
  if (await inMenu.count()) return inMenu.first().click();
  await testId('more-menu').click();
  await page.evaluate((screen) => window.__setScreen(screen), id);
};
const signIn = async (language) => {
  await page.evaluate((code) => localStorage.setItem('app_language', code), language);
  await page.reload();
  await page.locator('[data-testid="login-screen"], [data-testid="sidebar"]').first().waitFor();
  if (await testId('login-screen').isVisible()) {
    await field('username').fill('admin');
    await field('password').fill('admin-pass-1');
    await page.locator('[data-testid="login-screen"] button[type="submit"]').click();
  }
  await testId('sidebar').waitFor();
};

// What a report shows once loaded: its rows, or the profit-and-loss panel.
const reportShown = (id) =>
  id === 'profit_loss' ? page.getByText('Operational Net Profit Margin') : page.locator('[data-testid="report-table"] tbody tr[data-index]').first();

let bareOrder = '';
let fatimaOrder = '';

try {
  await step('a shop with a row in every report: orders, a payment, tasks, an expense, a customer with a mobile', async () => {
    await setUpThroughBridge(page, baseUrl, { company_name: 'Screens Test Laundry', currency_symbol: '₹', tax_enabled: 'true', tax_rate: '500', region: 'UAE' });
    const date = await today();
    const walkIn = (await invoke('get_pos_init_data')).walkin_customer_id;
    const saved = await invoke('save_customer', {
      input: { name: 'فاطمة الزهراء', mobile: MOBILE, area: 'Al Barsha', address: 'Villa 12', opening_balance_cents: 2500, created_by: 1 },
    });
    const fatima = saved.id;
    await invoke('create_user', { name: 'Dev Driver', username: 'dev', passwordCleartext: 'driver-pass-1', mobile: '+971 50 765 4321', role: 'DRIVER' });
    const driver = (await invoke('get_drivers')).find((d) => d.name === 'Dev Driver').id;
    const orders = [];
    // The last one has no payment and no task.
    for (const [customer, quantity] of [[walkIn, 2], [fatima, 3], [walkIn, 1]]) {
      orders.push(
        await invoke('create_order', {
          input: {
            customer_id: customer,
            order_date: date,
            expected_delivery_date: date,
            priority: 'EXPRESS',
            pickup_required: false,
            delivery_required: false,
            discount_value: 0,
            delivery_charge_cents: 0,
            items: [
              { item_name: 'Shirt', service_name: 'Wash & Fold', quantity, unit_price_cents: 1500 },
              { item_name: 'Kandura', service_name: 'Dry Clean', quantity: 1, unit_price_cents: 2500 },
            ],
            created_by: 1,
          },
        }),
      );
    }
    fatimaOrder = orders[1].order_number;
    bareOrder = orders.pop().order_number;
    for (const order of orders) {
      await invoke('record_payment', {
        input: { order_id: order.order_id, amount_cents: 1000, payment_method: 'CARD', reference_number: 'TXN-4471', recorded_by: 1 },
      });
    }
    await invoke('update_order_status', { orderId: orders[1].order_id, newStatus: 'PROCESSING', userId: 1, notes: 'Stain on the collar' });
    for (const [order, customer, type] of [[orders[0], walkIn, 'PICKUP'], [orders[1], fatima, 'DELIVERY']]) {
      await invoke('create_pickup_delivery', {
        input: { order_id: order.order_id, customer_id: customer, type, scheduled_date: date, address: 'Villa 12, Al Barsha', notes: 'Ring twice', assigned_to: driver },
      });
    }
    const category = (await invoke('get_expense_categories'))[0].id;
    await invoke('create_expense', {
      expenseDate: date,
      categoryId: category,
      description: 'Van diesel',
      amount: 4550,
      paymentMethod: 'CASH',
      reference: 'BILL-0091',
      createdBy: 1,
    });
    await invoke('backup_now');
    await signIn('en');
  });

  await step('each of the ten reports opens right after each of the others, with its rows, and no page error', async () => {
    await openScreen('reports');
    await testId('reports-screen').waitFor();
    const ids = await page.locator('[data-report]').evaluateAll((cards) => cards.map((card) => card.dataset.report));
    expectEqual(ids.length, 10, 'report cards');
    const failed = page.getByText('Application Error').or(testId('screen-error'));
    let before = 'the menu';
    for (const id of everyPairOnce(ids)) {
      await page.locator(`[data-report="${id}"]`).click();
      await reportShown(id).or(failed).first().waitFor();
      expectEqual([await failed.count(), pageErrors.join('; ')], [0, ''], `${id} opened after ${before}`);
      await page.getByRole('button', { name: 'Back to Reports Menu' }).click();
      await page.locator('[data-report]').first().waitFor();
      before = id;
    }
  });

  // In Arabic the page runs right to left; every value that keeps its own
  // direction must still read in its own order, on every screen.
  const misread = [];
  const walk = async (what, region) => {
    const found = [...(await misreadValues(region)), ...(await misreadFields(region))];
    if (found.length) misread.push(`${what}: ${found.join(', ')}`);
  };
  const inOrder = async (locator, what) => expectEqual((await readsInOrder(locator)).ordered, true, `${what} reads in order`);

  await step('in Arabic the order drawer reads the mobile, its labels and its counts in order', async () => {
    await signIn('ar');
    expectEqual(await page.evaluate(() => document.documentElement.dir), 'rtl', 'page direction');
    await openScreen('orders');
    await testId('order-row').filter({ hasText: fatimaOrder }).first().click();
    const drawer = testId('order-details');
    await drawer.getByText(MOBILE).waitFor();
    await inOrder(drawer.getByText(MOBILE, { exact: true }), 'the mobile');
    await inOrder(drawer.getByText('Order Date:', { exact: true }), '"Order Date:"');
    await inOrder(testId('item-count'), 'the item count');
    await walk('the order drawer', drawer);
    await shot('40-order-drawer-ar');
    // The drawer's dialogs, each over the drawer.
    for (const [opener, dialog] of [
      ['record-payment', 'payment-dialog'],
      ['update-status', 'status-dialog'],
      ['cancel-order', 'cancel-dialog'],
      ['void-payment', 'void-dialog'],
      ['add-task', 'logistics-dialog'],
    ]) {
      await testId(opener).first().click();
      await testId(dialog).waitFor();
      await walk(`the drawer's ${dialog}`, testId(dialog));
      await page.keyboard.press('Escape');
      await testId(dialog).waitFor({ state: 'detached' });
    }
    await testId('order-actions').click();
    await testId('show-qr').click();
    await testId('qr-dialog').waitFor();
    await walk("the drawer's QR dialog", testId('qr-dialog'));
    await page.keyboard.press('Escape');
    await testId('qr-dialog').waitFor({ state: 'detached' });
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });
    // An order with no payment and no task says so, its full stops at the end.
    await testId('order-row').filter({ hasText: bareOrder }).first().click();
    await drawer.getByText('No logistics tasks scheduled.').waitFor();
    await inOrder(drawer.getByText('No logistics tasks scheduled.'), '"No logistics tasks scheduled."');
    await inOrder(drawer.getByText('No payments recorded.'), '"No payments recorded."');
    await walk('the drawer of an order with no payment or task', drawer);
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });
  });

  // A dialog is walked once open, then closed with Escape.
  const walkDialog = async (what, dialog) => {
    await walk(what, dialog);
    await shot(`45-${what.replace(/\W+/g, '-')}-ar`);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  };
  const dialogNamed = (name) => page.getByRole('dialog', { name });

  await step('in Arabic the dialogs read their values in order: items, schedule, expense, customer, catalogue item', async () => {
    await openScreen('orders');
    await testId('order-row').filter({ hasText: fatimaOrder }).first().click();
    const drawer = testId('order-details');
    await drawer.getByText(MOBILE).waitFor();
    await testId('edit-items').click();
    await walkDialog("the order's item editor", dialogNamed(`Edit Order Checklist — #${fatimaOrder}`));
    await testId('add-task').click();
    await testId('logistics-dialog').locator('[name="taskSlot"]').selectOption('custom');
    await testId('logistics-dialog').locator('[name="customTime"]').waitFor();
    await walkDialog('the schedule dialog with a custom time', dialogNamed('Schedule Logistics Task'));
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });

    await openScreen('today_schedule');
    const schedule = testId('today-schedule');
    await schedule.getByText(fatimaOrder).first().waitFor();
    for (const [button, title] of [
      ['Reschedule', 'Reschedule Task'],
      ['Assign', 'Assign Driver / Handler'],
    ]) {
      await schedule.getByRole('button', { name: button, exact: true }).first().click();
      await walkDialog(`the ${title} dialog`, dialogNamed(title));
    }

    await openScreen('expenses');
    await testId('record-expense-open').click();
    await testId('toggle-new-category').waitFor();
    await walkDialog('the expense dialog', testId('record-expense'));

    await openScreen('customers');
    await testId('customers-table').getByText(MOBILE).first().waitFor();
    await testId('customers-table').getByTitle('Edit').first().click();
    await walkDialog('the customer form', dialogNamed('Edit Customer'));
    // The paste box: each line takes the direction of its own words.
    await page.getByTitle('Import CSV').click();
    await field('customerCsv').fill(`Name,Mobile\nZara Khan,${MOBILE}\nخالد,${MOBILE}`);
    await walkDialog('the customer import', dialogNamed('Import Customers CSV'));

    await openScreen('pricing');
    await testId('pricing-card').first().waitFor();
    await testId('pricing-card').first().getByRole('button', { name: 'Edit Rate' }).click();
    await walkDialog("the catalogue's item editor", page.getByRole('dialog').filter({ has: page.locator('[name]') }).first());
  });

  const main = testId('main-region');
  const screens = [
    ['dashboard', () => page.locator('[data-order]').first()],
    ['pos', () => page.locator('[data-testid="pos-terminal"], [data-testid="mobile-pos"]').first()],
    ['orders', () => testId('order-row').first()],
    ['payments', () => testId('payment-list').getByText(fatimaOrder).first()],
    ['outstanding', () => testId('outstanding-list').getByText(MOBILE).first()],
    ['today_schedule', () => testId('today-schedule').getByText(fatimaOrder).first()],
    ['all_schedules', () => testId('all-schedules').getByText(fatimaOrder).first()],
    ['logistics', () => testId('driver-board').getByText(fatimaOrder).first()],
    ['customers', () => testId('customers-table').getByText(MOBILE).first()],
    ['pricing', () => testId('pricing-card').first()],
    ['expenses', () => testId('expense-list').getByText('Van diesel').first()],
    ['about', () => main.locator('h1, h2').first()],
  ];
  for (const [id, shown] of screens) {
    await step(`in Arabic the ${id} screen reads its values in order`, async () => {
      await openScreen(id);
      await shown().waitFor();
      await walk(id, main);
      await shot(`41-${id}-ar`);
    });
  }

  // The fields a right-to-left page would mirror: the backup's time, the
  // counter's date and amounts, the orders' date filters.
  const runsLeftToRight = async (input, value, what) => {
    expectEqual(await input.inputValue(), value, `${what}'s value`);
    expectEqual(await input.evaluate((e) => [getComputedStyle(e).direction, getComputedStyle(e).textAlign]), ['ltr', 'right'], `${what} runs left to right on the page's side`);
  };
  await step('in Arabic the backup time reads 23:00, and the counter\'s date and amounts and the orders\' dates keep their order', async () => {
    await invoke('update_setting', { key: 'backup_auto_enabled', value: 'true' });
    await invoke('update_setting', { key: 'backup_time', value: '23:00' });
    await openScreen('settings');
    await testId('settings-tabs').locator('[data-tab="backup"]').click();
    await runsLeftToRight(field('backup_time'), '23:00', 'Scheduled Time (24h)');
    await shot('46-backup-time-ar');

    await openScreen('pos');
    await testId('pos-terminal').waitFor();
    for (const [label, value] of [
      ['Discount', '12.5'],
      ['Delivery fee', '5'],
      ['Amount received', '100.25'],
      ['Expected Delivery Date', '2026-12-18'],
    ]) {
      const input = page.getByLabel(label, { exact: true });
      await input.fill(value);
      await runsLeftToRight(input, value, label);
    }
    await shot('46-counter-amounts-ar');

    await openScreen('orders');
    await testId('order-row').first().waitFor();
    const dates = main.locator('input[type="date"]');
    expectEqual((await dates.count()) > 0, true, 'the orders have date filters');
    for (let i = 0; i < (await dates.count()); i += 1) {
      await runsLeftToRight(dates.nth(i), await dates.nth(i).inputValue(), `the orders' date filter ${i + 1}`);
    }
  });

  await step('in Arabic the customer ledger reads its values in order', async () => {
    await openScreen('customers');
    await testId('customers-table').getByText(MOBILE).first().waitFor();
    await testId('customers-table').getByTitle('View Ledger').first().click();
    const ledger = page.getByRole('dialog');
    await ledger.getByText(fatimaOrder).first().waitFor();
    await walk('the customer ledger', ledger);
    await shot('42-customer-ledger-ar');
    await page.keyboard.press('Escape');
    await ledger.waitFor({ state: 'detached' });
  });

  // Every settings tab once its rows are in; `suffix` names the layout.
  const walkSettingsTabs = async (suffix) => {
    for (const tab of ['company', 'billing', 'staff', 'backup', 'logs', 'network']) {
      // Wide, a list of tabs; narrow, a list to choose from.
      const choice = testId('settings-tabs');
      if ((await choice.evaluate((e) => e.tagName)) === 'SELECT') await choice.selectOption(tab);
      else await choice.locator(`[data-tab="${tab}"]`).click();
      await testId(`${tab}-tab`).waitFor();
      if (tab === 'staff') await main.getByText('Dev Driver').first().waitFor();
      if (tab === 'backup') await testId('backup-list').waitFor();
      if (tab === 'logs') await main.getByText('ORDER_CREATED').first().waitFor();
      await walk(`settings ${tab}${suffix}`, main);
      await shot(`43-settings-${tab}${suffix.replace(/\W+/g, '-').replace(/-$/, '')}-ar`);
    }
  };

  await step('in Arabic every settings tab reads its values in order', async () => {
    await openScreen('settings');
    await walkSettingsTabs('');
  });

  await step('in Arabic every report reads its values in order', async () => {
    await openScreen('reports');
    for (const id of await page.locator('[data-report]').evaluateAll((cards) => cards.map((card) => card.dataset.report))) {
      await page.locator(`[data-report="${id}"]`).click();
      await reportShown(id).waitFor();
      await walk(`the ${id} report`, main);
      await page.getByRole('button', { name: 'Back to Reports Menu' }).click();
    }
  });

  await step('in Arabic the narrow screens read their values in order', async () => {
    await page.setViewportSize({ width: 400, height: 820 });
    const value = { payments: fatimaOrder, outstanding: MOBILE, today_schedule: fatimaOrder, all_schedules: fatimaOrder, logistics: fatimaOrder, customers: MOBILE };
    for (const [id, shown] of screens) {
      await openNarrow(id);
      await (id in value ? main.getByText(value[id]).first() : shown()).waitFor();
      await walk(`${id} (narrow)`, main);
      await shot(`44-${id}-narrow-ar`);
    }
    // The driver's signature is taken on a phone: its dialog opens only on the narrow layout.
    await openNarrow('logistics');
    await testId('driver-board').getByText(fatimaOrder).first().waitFor();
    await testId('driver-board').getByRole('button', { name: 'Done' }).first().click();
    await walkDialog('the signature dialog', dialogNamed('Customer Signature'));
    await openNarrow('settings');
    await walkSettingsTabs(' (narrow)');
    await page.setViewportSize({ width: 1400, height: 900 });
  });

  await step('in Arabic no screen reads a value out of order', async () => {
    expectEqual(misread, [], 'values read out of order');
    await page.evaluate(() => localStorage.setItem('app_language', 'en'));
  });

  await step('no uncaught page errors', async () => {
    expectEqual(pageErrors.join('; '), '', 'page errors');
  });
} catch {
  // The failing step has been reported; the summary follows.
}
process.exit(await finish());
