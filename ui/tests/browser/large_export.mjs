// A register larger than any message the page may send besides a file
// write, exported as the window exports it: a test host whose save dialog
// picks a file in SAVE_FOLDER at once. The file is read back whole and the
// message shown checked; a second export whose chosen file cannot be
// written (a folder stands there) must say why. The collections report of
// the same payments, the customer's statement (past the old bound too), the
// outstanding list, the searched expenses and the price list are exported
// the same way. Payments are made through
// the page's bridge, each with a long reference, so that the register's CSV
// passes 8 MiB with about a thousand payments.
//
//   node tests/browser/large_export.mjs http://127.0.0.1:PORT SAVE_FOLDER
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { expectEqual, openBrowser, setUpThroughBridge, signIn, walkOrderInput } from './harness.mjs';

const [baseUrl, saveFolder] = process.argv.slice(2);
if (!baseUrl || !saveFolder) {
  console.error('usage: large_export.mjs HOST_URL SAVE_FOLDER');
  process.exit(2);
}

const PAYMENTS = 1200;
const OLD_BOUND = 8 * 1024 * 1024;
// About 8 KiB of reference: commas, quotes, Arabic, and a formula start.
const LONG = '٠١٢٣٤٥٦٧٨٩ تحويل بنكي, '.repeat(200);

const { page, step, shot, finish, pageErrors } = await openBrowser('large-export');
const invoke = (cmd, args) => page.evaluate(([c, a]) => window.__QS_BRIDGE__.invoke(c, a), [cmd, args]);
page.on('dialog', (dialog) => void dialog.accept());
const saved = join(saveFolder, 'payments_export.csv');

/** Clicks Export CSV and waits for the message it ends in. */
async function exportAndWaitForMessage() {
  const message = page.waitForEvent('dialog');
  await page.getByRole('button', { name: 'Export CSV' }).click();
  return (await message).message();
}

/** Exports the shown list to `name` in the save folder: the message and the file's lines. */
async function exportLines(name) {
  const file = join(saveFolder, name);
  rmSync(file, { force: true });
  expectEqual(await exportAndWaitForMessage(), 'CSV exported successfully!', `${name} message`);
  return readFileSync(file, 'utf8').split('\r\n');
}

try {
  await step(`a shop with ${PAYMENTS} payments of long references`, async () => {
    await setUpThroughBridge(page, baseUrl, { company_name: 'Large Export Laundry', currency_symbol: 'AED', tax_enabled: 'false', region: 'UAE' });
    const customer = (await invoke('save_customer', { input: { name: 'نور سالم', mobile: '0501112222', opening_balance_cents: 0, created_by: 1 } })).id;
    const date = await page.evaluate(() => new Date().toLocaleDateString('en-CA'));
    const { order_id: orderId } = await invoke('create_order', { input: walkOrderInput(customer, date, 100000000, { item: 'Carpet' }) });
    for (let i = 0; i < PAYMENTS; i += 100) {
      await page.evaluate(
        async ([order, from, count, long]) => {
          for (let k = from; k < from + count; k += 1) {
            await window.__QS_BRIDGE__.invoke('record_payment', {
              input: { order_id: order, amount_cents: 100 + k, payment_method: 'BANK_TRANSFER', reference_number: `=REF ${k}, "قسط" ${long}`, recorded_by: 1 },
            });
          }
        },
        [orderId, i, 100, LONG],
      );
    }
    await page.reload();
    await signIn(page, 'admin', 'admin-pass-1');
    await page.locator('aside [data-screen="payments"]').click();
    await page.getByTestId('payments-screen').waitFor();
  });

  await step('Export CSV writes the whole register to the chosen file and says so', async () => {
    rmSync(saved, { force: true });
    expectEqual(await exportAndWaitForMessage(), 'CSV exported successfully!', 'message');
    const bytes = readFileSync(saved);
    if (bytes.length <= OLD_BOUND) throw new Error(`the register's CSV holds only ${bytes.length} bytes`);
    const text = bytes.toString('utf8');
    const lines = text.split('\r\n');
    expectEqual(lines.length, PAYMENTS + 1, 'lines');
    expectEqual(
      lines[0],
      '"Order #","Customer Name","Payment Date","Amount","Method","Reference #","Recorded By","Void Status","Void Reason"',
      'headers',
    );
    const newest = lines[1].split('","');
    expectEqual(newest[1], 'نور سالم', 'customer');
    expectEqual(newest[3], `${((100 + PAYMENTS - 1) / 100).toFixed(2)}`, 'amount');
    expectEqual(newest[5], `'=REF ${PAYMENTS - 1}, ""قسط"" ${LONG}`, 'reference, guarded and quoted');
    expectEqual(lines.at(-1).endsWith('"VALID",""'), true, 'the last line whole');
    await shot('44-large-export');
  });

  await step('an export to a file that cannot be written says why', async () => {
    rmSync(saved, { force: true });
    mkdirSync(saved);
    expectEqual(
      await exportAndWaitForMessage(),
      'Failed to export CSV: Is a directory (os error 21). Choose another folder or file name and try again.',
      'message',
    );
    rmSync(saved, { recursive: true, force: true });
  });

  await step('the collections report of the same payments is written whole by the program', async () => {
    await page.locator('aside [data-screen="reports"]').click();
    await page.getByTestId('reports-screen').waitFor();
    await page.locator('[data-report="collections"]').click();
    await page.locator('[data-testid="report-table"] tbody tr[data-index]').first().waitFor();
    const lines = await exportLines('collections_report.csv');
    expectEqual(lines.length, PAYMENTS + 1, 'report lines');
    expectEqual(lines[0], '"id","payment_date","payment_method","order_number","customer_name","reference_number","amount_cents"', 'report headers');
    const first = lines.find((line) => line.includes(`"'=REF 0, ""قسط""`));
    expectEqual(first?.endsWith('","1.00"'), true, 'a payment guarded, quoted, its amount in units');
  });

  await step('the customer’s statement of the same payments is written whole by the program', async () => {
    await page.getByRole('button', { name: 'Back to Reports Menu' }).click();
    await page.locator('[data-report="customer_statement"]').click();
    await page.locator('[name="customerSearch"]').fill('نور');
    await page.locator('[name="customer"] option', { hasText: 'نور سالم' }).waitFor({ state: 'attached' });
    await page.locator('[data-testid="report-table"] tbody tr[data-index]').first().waitFor();
    const lines = await exportLines('customer_statement_report.csv');
    expectEqual(lines.length, PAYMENTS + 2, 'statement lines: the order and every payment');
    expectEqual(lines[0], '"date","tx_type","reference","debit","credit","running_balance"', 'statement headers');
    expectEqual(Buffer.byteLength(lines.join('\r\n')) > OLD_BOUND, true, 'a statement past the old bound');
    expectEqual(lines.at(-1).includes(`=REF ${PAYMENTS - 1}, ""قسط""`), true, 'the last payment quoted');
  });

  await step('the outstanding list is written by the program', async () => {
    await page.locator('aside [data-screen="outstanding"]').click();
    await page.getByTestId('outstanding-list').waitFor();
    const lines = await exportLines('outstanding_balances_export.csv');
    expectEqual(lines[0], '"Customer Code","Customer Name","Mobile","Opening Balance","Unpaid Orders Outstanding","Total Outstanding"', 'outstanding headers');
    expectEqual(lines.length, 2, 'outstanding lines');
    expectEqual(lines[1].split('","')[1], 'نور سالم', 'the owing customer');
  });

  await step('the searched expenses are written by the program, as the screen shows them', async () => {
    const date = await page.evaluate(() => new Date().toLocaleDateString('en-CA'));
    for (const description of ['=Van diesel, "bulk"', 'Shop rent', 'DIESEL top-up']) {
      await invoke('create_expense', { expenseDate: date, categoryId: 1, description, amount: 1250, createdBy: 1 });
    }
    await page.locator('aside [data-screen="expenses"]').click();
    await page.getByTestId('expenses-screen').waitFor();
    await page.locator('[name="search"]').fill('diesel');
    const message = page.waitForEvent('dialog');
    const file = join(saveFolder, 'expenses_export.csv');
    rmSync(file, { force: true });
    await page.getByTestId('export-expenses').click();
    expectEqual((await message).message(), 'CSV exported successfully!', 'expenses message');
    const lines = readFileSync(file, 'utf8').split('\r\n');
    expectEqual(lines.length, 3, 'the two expenses found');
    expectEqual(lines[0].startsWith('"Expense Date","Category","Description","Amount"'), true, 'expenses headers');
    expectEqual(lines.some((line) => line.includes(`"'=Van diesel, ""bulk""","12.50"`)), true, 'an expense guarded, quoted, in units');
  });

  await step('the price list is written by the program from the catalogue', async () => {
    const items = (await invoke('get_items')).length;
    await page.locator('aside [data-screen="pricing"]').click();
    await page.getByText(`Showing ${items} of ${items}`).waitFor();
    const lines = await exportLines('pricing_export.csv');
    expectEqual(lines.length, items + 1, 'a line per item');
    expectEqual(lines[0].startsWith('"Category","Item Code","Item Name",'), true, 'pricing headers');
  });

  expectEqual(pageErrors, [], 'page errors');
} catch {
  // The failed step has said what went wrong.
}
process.exit(await finish());
