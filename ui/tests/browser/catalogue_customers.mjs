// Drives the items-and-pricing and customer screens against a running
// headless test host on a fresh database: an item with two prices in the
// grid, a price matrix imported by paste, a customer whose ledger shows an
// order and a payment, and a customer import with one bad row.
//
//   node tests/browser/catalogue_customers.mjs http://127.0.0.1:PORT
import { expectEqual, hostInvoker, openBrowser, setUpThroughHost, submitSignIn } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: catalogue_customers.mjs HOST_URL');
  process.exit(2);
}
const { page, step, finish, pageErrors, shot, field } = await openBrowser('catalogue');

/** A command run straight through the host, for what no screen of this test does. */
const invoke = hostInvoker(baseUrl);

const openScreen = (id) => page.locator(`aside [data-screen="${id}"]`).click();

try {
  await step('sign in on a shop set up through the host', async () => {
    await setUpThroughHost(invoke, { company_name: 'Catalogue Test Laundry', currency_symbol: 'AED', tax_enabled: 'false' });
    await page.goto(baseUrl);
    await submitSignIn(page, 'admin', 'admin-pass-1');
    await page.getByTestId('sidebar').waitFor();
  });

  await step('add an item with two prices and see it in the grid', async () => {
    await openScreen('pricing');
    await page.getByTestId('pricing-grid').waitFor();
    await page.getByRole('button', { name: '+ Add New Item' }).click();
    const editor = page.getByRole('dialog', { name: 'Configure New Garment & Service Prices' });
    await field('itemCode').fill('zz-silk1');
    expectEqual(await field('itemCode').inputValue(), 'ZZ-SILK1', 'code in capitals');
    await field('itemName').fill('Silk Scarf Deluxe');
    await editor.getByLabel('Price Wash & Fold').fill('5.50');
    await editor.getByLabel('Price Dry Clean').fill('12');
    await shot('catalogue-01-editor');
    await editor.getByRole('button', { name: 'Save' }).click();
    await editor.waitFor({ state: 'detached' });
    await page.getByPlaceholder('Search by garment name, item code, or category...').fill('ZZ-SILK1');
    // A new item takes the first category.
    const card = page.getByTestId('pricing-card').filter({ hasText: 'Silk Scarf Deluxe' });
    await card.getByText("Men's Wear").waitFor();
    await card.getByText('5.50').waitFor();
    await card.getByText('12.00').waitFor();
    await shot('catalogue-02-grid');
  });

  await step('import a price matrix by paste', async () => {
    await page.getByRole('button', { name: /Import CSV/ }).click();
    const importer = page.getByRole('dialog', { name: 'Import Price Matrix CSV' });
    await field('csvText').fill('Category,Item Code,Item Name,Wash & Fold,Express Steam\nPasted,ZZ-P1,Pasted Coat,7.25,3\n,,No Code\nPasted,ZZ-P2,Pasted Cap,,1.5\n');
    await importer.getByRole('button', { name: 'Import to Database' }).click();
    const summary = importer.getByTestId('import-summary');
    await summary.getByText('Row 2: Skipped due to empty code or name.').waitFor();
    expectEqual(await summary.locator('dt:has-text("Successfully Imported:") + dd').innerText(), '2', 'imported rows');
    await shot('catalogue-03-import');
    await importer.getByRole('button', { name: 'Close Importer' }).click();
    await page.getByPlaceholder('Search by garment name, item code, or category...').fill('ZZ-P');
    await page.getByTestId('pricing-card').filter({ hasText: 'Pasted Coat' }).getByText('7.25').waitFor();
    await page.getByTestId('pricing-card').filter({ hasText: 'Pasted Cap' }).getByText('1.50').waitFor();
  });

  await step('add a customer and open the ledger after an order and a payment', async () => {
    await openScreen('customers');
    await page.getByRole('button', { name: 'Add Customer' }).click();
    const form = page.getByRole('dialog', { name: 'Add New Customer' });
    await field('name').fill('Ledger Lina');
    await field('mobile').fill('0501234567');
    await form.getByRole('button', { name: 'Create Customer' }).click();
    await form.getByText("Mobile number must start with '+' followed by the country code (e.g. +971 or +91).").waitFor();
    await field('mobile').fill('+971 50 123 4567');
    await field('opening_balance').fill('100');
    await form.getByRole('button', { name: 'Create Customer' }).click();
    await form.waitFor({ state: 'detached' });
    await page.getByTestId('customers-table').getByText('Ledger Lina').waitFor();

    const [customer] = await invoke('get_customers', { search: 'Ledger Lina' });
    const order = await invoke('create_order', {
      input: {
        customer_id: customer.id,
        order_date: '2026-01-10',
        priority: 'NORMAL',
        pickup_required: false,
        delivery_required: false,
        discount_value: 0,
        delivery_charge_cents: 0,
        items: [{ item_name: 'Shirt', service_name: 'Wash', quantity: 2, unit_price_cents: 1500 }],
        created_by: 1,
      },
    });
    await invoke('record_payment', {
      input: { order_id: order.order_id, amount_cents: 1000, payment_method: 'CASH', recorded_by: 1 },
    });
    await page.getByPlaceholder('Search name, mobile, code…').fill('Lina');
    await page.getByRole('button', { name: 'View Ledger Ledger Lina' }).click();
    const ledger = page.getByTestId('ledger');
    await ledger.getByText('Migrated opening balance').waitFor();
    await ledger.getByText(`Order ${order.order_number}`).waitFor();
    await ledger.getByText('Payment (CASH)').waitFor();
    const balances = await ledger.locator('tbody tr td:last-child').allInnerTexts();
    expectEqual(balances.join(' | '), 'AED 100.00 | AED 130.00 | AED 120.00', 'running balance');
    await shot('customers-01-ledger');
    await page.getByRole('dialog').getByRole('button', { name: 'Close' }).click();
  });

  await step('import a customer CSV with one bad row and see its message', async () => {
    await page.getByRole('button', { name: /Import CSV/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Import Customers CSV' });
    await field('customerCsv').fill('Name,Mobile,Area,Opening Balance\nImported Ima,+971 55 000 1111,Deira,25\nNo Phone,,Marina,0\n');
    await dialog.getByRole('button', { name: 'Import', exact: true }).click();
    await dialog.getByText('Row 3: Skipped — name or mobile empty').waitFor();
    expectEqual(await dialog.locator('dt:has-text("Imported") + dd').innerText(), '1', 'imported customers');
    await shot('customers-02-import');
    await dialog.getByText('Close', { exact: true }).click();
    await page.getByPlaceholder('Search name, mobile, code…').fill('Imported');
    await page.getByTestId('customers-table').getByText('Imported Ima').waitFor();
  });

  await step('an opening balance of 12.345 is taken and sent as 1235 cents', async () => {
    await page.getByRole('button', { name: 'Add Customer' }).click();
    const form = page.getByRole('dialog', { name: 'Add New Customer' });
    await field('name').fill('Decimal Dana');
    await field('mobile').fill('+971 50 999 0001');
    await field('opening_balance').fill('12.345');
    await form.getByRole('button', { name: 'Create Customer' }).click();
    await form.waitFor({ state: 'detached' });
    const [dana] = await invoke('get_customers', { search: 'Decimal Dana' });
    expectEqual(dana.opening_balance_cents, 1235, 'opening balance cents');
  });

  await step('an imported email the form would refuse does not block saving the rest', async () => {
    await invoke('import_customers_csv', { csvContent: 'Name,Mobile,Email\nNa Email,+971 50 999 0002,n/a\n', operatorId: 1 });
    await page.getByPlaceholder('Search name, mobile, code…').fill('Na Email');
    await page.getByRole('button', { name: 'Edit Na Email' }).click();
    const form = page.getByRole('dialog', { name: 'Edit Customer' });
    await field('area').fill('Karama');
    await form.getByRole('button', { name: 'Update' }).click();
    await form.waitFor({ state: 'detached' });
    const [saved] = await invoke('get_customers', { search: 'Na Email' });
    expectEqual([saved.area, saved.email], ['Karama', 'n/a'], 'saved area, email kept');
  });

  await step('a last page of exactly 15 keeps its pager on the empty page after it', async () => {
    const rows = Array.from({ length: 15 }, (_, i) => `Pager ${String(i + 1).padStart(2, '0')},+971 52 300 ${String(i).padStart(4, '0')}`);
    await invoke('import_customers_csv', { csvContent: ['Name,Mobile', ...rows].join('\n'), operatorId: 1 });
    await page.getByPlaceholder('Search name, mobile, code…').fill('Pager');
    const table = page.getByTestId('customers-table');
    await table.getByText('Pager 15').waitFor();
    await page.getByRole('button', { name: 'Next' }).click();
    await page.getByText('No customers found').waitFor();
    await page.getByText('Showing page 2').waitFor();
    await page.getByRole('button', { name: 'Previous' }).click();
    await table.getByText('Pager 01').waitFor();
  });

  await step('no uncaught page errors', async () => {
    expectEqual(pageErrors.join('; '), '', 'page errors');
  });
} catch {
  // The failing step has been reported; the summary follows.
}
process.exit(await finish());
