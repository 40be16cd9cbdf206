// The payment register and the outstanding balances against a running
// headless test host on a fresh database: customers, orders and payments made
// through the page's bridge; the register listed and filtered, a payment
// voided by the administrator, the CSV export read back, a cashier's disabled
// void, and the outstanding screen's totals and sorting. Screenshots go to
// the repository's artifacts/browser/.
//
//   node tests/browser/payments.mjs http://127.0.0.1:PORT
import { readFileSync } from 'node:fs';
import { expectEqual, openBrowser, openFromSidebar, pageDate, setUpThroughBridge, signIn, walkOrderInput } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: payments.mjs HOST_URL');
  process.exit(2);
}

const { page, step, shot, field, finish, pageErrors } = await openBrowser('payments');

const invoke = (cmd, args) => page.evaluate(([c, a]) => window.__QS_BRIDGE__.invoke(c, a), [cmd, args]);
const today = () => pageDate(page);
const openScreen = (id, testId) => openFromSidebar(page, id, testId);
const paymentRows = () => page.locator('[data-testid="payment-table"] tbody tr[data-index]');
const waitForRows = (n) =>
  page.waitForFunction((count) => document.querySelectorAll('[data-testid="payment-table"] tbody tr[data-index]').length === count, n);
const debtorCells = '[data-testid="outstanding-table"] tbody tr[data-index] td:first-child .font-semibold';
const debtorNames = () => page.locator(debtorCells).allTextContents();
// The server sorts the outstanding list: waits for the page the last click asked for.
const debtorsSortedAs = async (names, what) => {
  await page
    .waitForFunction(([cells, want]) => [...document.querySelectorAll(cells)].map((n) => n.textContent).join('|') === want, [debtorCells, names.join('|')])
    .catch(() => {});
  expectEqual(await debtorNames(), names, what);
};

const downloadCsv = async (trigger) => {
  const [download] = await Promise.all([page.waitForEvent('download'), trigger()]);
  const bytes = readFileSync(await download.path());
  return { name: download.suggestedFilename(), lines: bytes.subarray(3).toString('utf8').split('\r\n') };
};

try {
  await step('a shop with three customers, three orders and four payments', async () => {
    await setUpThroughBridge(page, baseUrl, { company_name: 'Payments Test Laundry', currency_symbol: 'AED', tax_enabled: 'false', region: 'UAE' });
    await invoke('create_user', { name: 'Casey', username: 'casey', passwordCleartext: 'casey-pass-1', mobile: null, email: null, role: 'CASHIER' });
    const customer = async (name, mobile, opening) =>
      (await invoke('save_customer', { input: { name, mobile, opening_balance_cents: opening, created_by: 1 } })).id;
    const noor = await customer('Noor Salem', '0501112222', 0);
    const zaid = await customer('Zaid Omar', '0503334444', 1000);
    const walkIn = (await invoke('get_pos_init_data', {})).walkin_customer_id;
    const date = await today();
    const order = async (customerId, price) => (await invoke('create_order', { input: walkOrderInput(customerId, date, price) })).order_id;
    const pay = (orderId, amount, method, reference = null) =>
      invoke('record_payment', { input: { order_id: orderId, amount_cents: amount, payment_method: method, reference_number: reference, recorded_by: 1 } });
    const noorOrder = await order(noor, 10000);
    await pay(noorOrder, 4000, 'CASH');
    await pay(noorOrder, 2000, 'CARD', 'TX-55');
    await pay(await order(zaid, 5000), 5000, 'ONLINE');
    await pay(await order(walkIn, 3000), 3000, 'CASH');
    await page.reload();
    await signIn(page, 'admin', 'admin-pass-1');
  });

  await step('the register lists every payment and filters them', async () => {
    await openScreen('payments', 'payments-screen');
    await waitForRows(4);
    expectEqual((await page.getByTestId('role-badge').textContent()).toUpperCase(), 'ROLE: ADMIN', 'role badge');
    await field('method').selectOption('CARD');
    await waitForRows(1);
    await paymentRows().getByText('Ref: TX-55').waitFor();
    await field('method').selectOption('ALL');
    await field('search').fill('noor');
    await waitForRows(2);
    await page.getByRole('button', { name: 'Clear Filters' }).click();
    await waitForRows(4);
    const tomorrow = await page.evaluate((d) => {
      const next = new Date(`${d}T12:00:00`);
      next.setDate(next.getDate() + 1);
      return next.toISOString().slice(0, 10);
    }, await today());
    await field('startDate').fill(tomorrow);
    await page.getByText('No Payments Found').waitFor();
    await page.getByRole('button', { name: 'Reset Filters' }).click();
    await waitForRows(4);
    await shot('40-payment-register');
  });

  await step('the administrator voids a payment with a reason', async () => {
    const row = paymentRows().filter({ hasText: 'Noor Salem' }).filter({ hasText: 'CASH' });
    await row.getByRole('button', { name: 'Cancel Payment' }).click();
    const dialog = page.getByTestId('void-payment-dialog');
    await dialog.getByText('AED 40.00 (CASH)').waitFor();
    const confirm = dialog.getByRole('button', { name: 'Confirm Void' });
    await dialog.locator('[name="voidReason"]').fill('   ');
    expectEqual(await confirm.isDisabled(), true, 'confirm with a blank reason');
    await dialog.locator('[name="voidReason"]').fill('  Entered twice ');
    await confirm.click();
    await dialog.waitFor({ state: 'detached' });
    await row.getByText('Canceled').waitFor();
    await row.getByText('"Entered twice"').waitFor();
    expectEqual(await row.getByRole('button', { name: 'Cancel Payment' }).count(), 0, 'cancel button on a void row');
    await shot('41-payment-voided');
    // A narrow window shows one card per payment.
    await page.setViewportSize({ width: 600, height: 900 });
    const cards = page.getByTestId('payment-cards');
    await cards.getByText('Void Reason: "Entered twice" (by Asha Admin)').waitFor();
    expectEqual(await cards.getByRole('button', { name: 'Cancel Payment' }).count(), 3, 'cancel buttons on the valid cards');
    await shot('44-payment-cards');
    await page.setViewportSize({ width: 1280, height: 800 });
    await waitForRows(4);
  });

  await step('the CSV export carries the headers and the void', async () => {
    const { name, lines } = await downloadCsv(() => page.getByRole('button', { name: 'Export CSV' }).click());
    expectEqual(name, 'payments_export.csv', 'file name');
    expectEqual(
      lines[0],
      '"Order #","Customer Name","Payment Date","Amount","Method","Reference #","Recorded By","Void Status","Void Reason"',
      'header line',
    );
    expectEqual(lines.length, 5, 'lines');
    if (!lines.some((l) => l.includes('"Noor Salem"') && l.endsWith('"40.00","CASH","","Asha Admin","VOIDED","Entered twice"'))) {
      throw new Error(`no voided line in ${lines.join(' | ')}`);
    }
  });

  await step('the outstanding screen lists the customers who owe and sorts them', async () => {
    await openScreen('outstanding', 'outstanding-screen');
    await page.locator('[data-testid="outstanding-table"] tbody tr[data-index]').nth(1).waitFor();
    // After the void Noor owes 80.00 on her order; Zaid 10.00 of opening balance; the walk-in nothing.
    expectEqual(await debtorNames(), ['Noor Salem', 'Zaid Omar'], 'largest debtor first');
    await page.getByTestId('card-total').getByText('AED 90.00').waitFor();
    await page.getByTestId('card-debtors').getByText('2', { exact: true }).waitFor();
    await page.locator('[data-sort="total"]').click();
    await debtorsSortedAs(['Zaid Omar', 'Noor Salem'], 'total ascending');
    await page.locator('[data-sort="name"]').click();
    await debtorsSortedAs(['Zaid Omar', 'Noor Salem'], 'names Z to A');
    await page.locator('[data-sort="name"]').click();
    await debtorsSortedAs(['Noor Salem', 'Zaid Omar'], 'names A to Z');
    await field('filter').fill('zaid');
    await page.getByTestId('card-total').getByText('AED 10.00').waitFor();
    const { name, lines } = await downloadCsv(() => page.getByRole('button', { name: 'Export CSV' }).click());
    expectEqual(name, 'outstanding_balances_export.csv', 'file name');
    expectEqual(
      lines[0],
      '"Customer Code","Customer Name","Mobile","Opening Balance","Unpaid Orders Outstanding","Total Outstanding"',
      'header line',
    );
    expectEqual(lines.length, 2, 'lines');
    if (!lines[1].endsWith('"Zaid Omar","0503334444","10.00","0.00","10.00"')) throw new Error(`line ${lines[1]}`);
    await shot('42-outstanding');
  });

  await step('a cashier sees the permission text and cannot void', async () => {
    await page.evaluate(() => localStorage.removeItem('auth-storage'));
    await page.reload();
    await signIn(page, 'casey', 'casey-pass-1');
    await openScreen('payments', 'payments-screen');
    await waitForRows(4);
    const cancel = paymentRows().filter({ hasText: 'Zaid Omar' }).getByRole('button', { name: 'Cancel Payment' });
    expectEqual(await cancel.isDisabled(), true, 'cancel button disabled');
    expectEqual(await cancel.getAttribute('title'), 'Administrator role required to cancel', 'tooltip');
    await cancel.click({ force: true });
    expectEqual(await page.getByTestId('void-payment-dialog').count(), 0, 'void dialog');
    const refused = await page.evaluate(async () => {
      const login = JSON.parse(localStorage.getItem('auth-storage')).state.user;
      const list = await window.__QS_BRIDGE__.invoke('list_payments', {});
      const zaid = list.find((p) => p.customer_name === 'Zaid Omar');
      return window.__QS_BRIDGE__.invoke('void_payment', { paymentId: zaid.id, voidedBy: login.id, voidReason: 'x' }).catch((e) => String(e));
    });
    expectEqual(refused, 'Access Denied: Only Administrators are allowed to void payments', 'a cashier void through the command');
    expectEqual(await paymentRows().getByText('Canceled').count(), 1, 'void payments');
    await shot('43-payments-cashier');
  });

  await step('no uncaught page errors', async () => {
    expectEqual(pageErrors.join('; '), '', 'page errors');
  });
} catch {
  // The failing step has been reported; the summary follows.
}
process.exit(await finish());
