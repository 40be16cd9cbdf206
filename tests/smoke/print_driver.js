// Page script of print_smoke.sh, run in the real program's page after the
// bridge: sets the shop up, signs in as a user would, takes a 5-line order
// with an expected date at the terminal and prints its receipt, its QR label
// and its invoice; then prints the sales report and exports it as CSV, and
// reprints the receipt from the order's drawer. It reports through files in
// @OUT@: order.txt (number and total), done.txt or error.txt. Each print
// waits for the one before it to be on disk whole: print_smoke.sh writes
// printed-<n>.txt once it has seen n whole PDF files.
(() => {
  if (window.top !== window) return;
  const out = '@OUT@';
  const bridge = () => window.__QS_BRIDGE__;
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const write = (name, content) => bridge().invoke('write_app_text_file', { path: `${out}/${name}`, content });
  // Far beyond what any machine needs: the wait ends at the event.
  const patience = 120;
  async function waitFor(find, what, seconds = patience) {
    for (let i = 0; i < seconds * 10; i++) {
      const found = await find();
      if (found) return found;
      await sleep(100);
    }
    const shown = document.querySelector('[role="dialog"]') ?? document.body;
    throw new Error(`timed out waiting for ${what}; the page shows: ${shown.innerText.slice(0, 400)}`);
  }
  const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text && !b.disabled);
  // Types into a React input: the value through the native setter, then the event React listens to.
  const type = (input, text) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const fileIn = (name) => bridge().invoke('read_app_text_file', { path: `${out}/${name}` }).then(() => true, () => false);
  let prints = 0;
  // Each print is handed to the file printer; the next waits until it is whole.
  const settle = () => {
    prints += 1;
    return waitFor(() => fileIn(`printed-${prints}.txt`), `print ${prints} on disk`);
  };

  async function run() {
    if (await bridge().invoke('is_first_run', {})) {
      await bridge().invoke('complete_setup', {
        settings: { company_name: 'Quorvel Print Laundry', region: 'UAE', currency_symbol: 'AED', tax_enabled: 'true', tax_rate: '500' },
        adminName: 'Print Admin',
        adminPassword: 'print-pass-1',
      });
      location.reload();
      return;
    }
    const username = await waitFor(() => document.querySelector('[name="username"]'), 'the login screen');
    type(username, 'admin');
    type(document.querySelector('[name="password"]'), 'print-pass-1');
    button('Sign In to POS').click();
    await waitFor(() => document.querySelector('aside [data-screen="pos"]'), 'the signed-in frame');
    document.querySelector('aside [data-screen="pos"]').click();
    await waitFor(() => document.querySelectorAll('[data-testid="pos-item"]').length >= 5, 'the catalogue');
    for (let i = 0; i < 5; i++) {
      document.querySelectorAll('[data-testid="pos-item"]')[i].click();
      (await waitFor(() => button('Save'), 'the service picker')).click();
      await waitFor(() => !document.querySelector('[role="dialog"]'), 'the picker to close');
    }
    type(document.querySelector('input[aria-label="Expected Delivery Date"]'), '2030-01-15');
    button('Walk-in').click();
    await waitFor(() => [...document.querySelectorAll('input')].some((i) => i.value === 'Walk-in Customer'), 'the walk-in customer');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true }));
    const number = await waitFor(() => document.querySelector('[data-testid="order-number"]'), 'the saved order');
    const total = document.querySelector('[data-testid="order-total"]').textContent.replace(/[^\d.]/g, '');
    await write('order.txt', `${number.textContent.trim()}\n${total}\n`);
    await waitFor(
      () => ['receipt-qr', 'label-qr'].every((id) => document.querySelector(`[data-testid="${id}"]`)?.complete),
      'the QR codes',
    );
    document.querySelector('[data-testid="print-receipt"]').click();
    await settle();
    document.querySelector('[data-testid="print-label"]').click();
    await settle();
    document.querySelector('[data-testid="view-invoice"]').click();
    await waitFor(
      () => document.querySelector('#invoice-print-pages .textLayer span') && [...document.querySelectorAll('#invoice-print-pages img')].every((img) => img.complete),
      'the invoice pages',
    );
    document.querySelector('[data-testid="print-invoice"]').click();
    await settle();
    button('Close Preview')?.click();

    // A report printed after the forms: the page, not a hidden one.
    document.querySelector('aside [data-screen="reports"]').click();
    (await waitFor(() => document.querySelector('[data-report="sales"]'), 'the report cards')).click();
    await waitFor(() => document.querySelector('[data-testid="report-table"] tbody tr[data-index]'), 'the sales report\'s rows');
    document.querySelector('[data-testid="print-report"]').click();
    await settle();
    document.querySelector('[data-testid="export-csv"]').click();
    await waitFor(() => fileIn('sales_report.csv'), 'the exported CSV');

    // The receipt again, from the order's drawer.
    document.querySelector('aside [data-screen="orders"]').click();
    (await waitFor(() => document.querySelector('[data-testid="order-row"]'), 'the orders list')).click();
    (await waitFor(() => document.querySelector('[data-testid="order-actions"]'), 'the order drawer')).click();
    (await waitFor(() => document.querySelector('[data-testid="print-receipt"]'), 'the drawer\'s print menu')).click();
    await settle();
    await write('done.txt', 'ok\n');
  }

  window.addEventListener('DOMContentLoaded', () => {
    run().catch((error) => write('error.txt', `${error}\n${(error && error.stack) || ''}`));
  });
})();
