// Two counters on loopback: a SERVER (one headless test host, whose page
// starts its LAN server from the network tab) and a CLIENT (another test
// host, whose page forwards its commands to that server). The client signs
// in against the server, changes a setting, creates an order and completes
// its delivery from the driver board, all of which land in the server's
// database; other pages get nothing.
//
//   node tests/browser/lan.mjs CLIENT_HOST_URL SERVER_HOST_URL LAN_PORT
import { artifacts, expectEqual, fillSetUpWizard, hostInvoker, openBrowser, pageDate, submitSignIn } from './harness.mjs';
import { join } from 'node:path';

const [clientUrl, serverUrl, lanPort] = process.argv.slice(2);
if (!clientUrl || !serverUrl || !lanPort) {
  console.error('usage: lan.mjs CLIENT_HOST_URL SERVER_HOST_URL LAN_PORT');
  process.exit(2);
}
const lanUrl = `http://127.0.0.1:${lanPort}`;

const {
  pages: [serverPage, clientPage],
  pageErrors,
  step,
  finish,
} = await openBrowser('LAN', { pages: 2 });

let clientOrder = { id: 0, customerId: 0 };

/** A command on a test host's own page door (node acts as its page). */
const hostCall = (hostUrl, cmd, args = {}) => hostInvoker(hostUrl)(cmd, args);

const field = (page, name) => page.locator(`[name="${name}"]`);

async function completeWizard(page, url, company, adminName, password) {
  await page.goto(url);
  await page.getByTestId('setup-wizard').waitFor();
  await fillSetUpWizard(page, company, adminName, password);
  await page.getByTestId('login-screen').waitFor();
}

async function openNetworkTab(page) {
  await page.locator('aside [data-screen="settings"]').click();
  await page.locator('[data-tab="network"]').click();
  await page.getByTestId('network-tab').waitFor();
}

try {
  await step('the server counter starts its LAN server from the network tab', async () => {
    await completeWizard(serverPage, serverUrl, 'Server Laundry', 'Sam Server', 'server-pass-1');
    await submitSignIn(serverPage, 'admin', 'server-pass-1');
    await serverPage.getByTestId('sidebar').waitFor();
    await openNetworkTab(serverPage);
    await field(serverPage, 'local_network_mode').selectOption('SERVER');
    await field(serverPage, 'server_port').fill(lanPort);
    await serverPage.getByTestId('save-network').click();
    await serverPage.getByText('Network configuration saved successfully!').waitFor();
    await serverPage.getByTestId('server-status').getByText('Running').waitFor();
    await serverPage.screenshot({ path: join(artifacts, 'lan-01-server-tab.png') });
    const ping = await (await fetch(`${lanUrl}/api/v1/ping`)).json();
    expectEqual(ping.app, 'sudvance', 'ping');
    await hostCall(serverUrl, 'create_user', { name: 'Casey', username: 'casey', passwordCleartext: 'casey-pass', role: 'CASHIER' });
  });

  await step('another web page gets no answer from the LAN server', async () => {
    // The server host's own page is not the app's origin, nor a client's.
    const outcome = await serverPage.evaluate(async (url) => {
      try {
        await fetch(`${url}/api/v1/invoke`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"cmd":"get_settings"}' });
        return 'answered';
      } catch (error) {
        return String(error);
      }
    }, lanUrl);
    expectEqual(outcome, 'TypeError: Failed to fetch', 'foreign page');
  });

  await step('the client counter tests the connection and becomes a CLIENT', async () => {
    await completeWizard(clientPage, clientUrl, 'Client Local', 'Cleo Client', 'client-pass-1');
    await submitSignIn(clientPage, 'admin', 'client-pass-1');
    await clientPage.getByTestId('sidebar').waitFor();
    await openNetworkTab(clientPage);
    await field(clientPage, 'local_network_mode').selectOption('CLIENT');
    await field(clientPage, 'local_server_ip').fill('127.0.0.1');
    await field(clientPage, 'client_port').fill(lanPort);
    await clientPage.getByRole('button', { name: 'Test Connection' }).click();
    await clientPage.getByText('Connected to Server successfully!').waitFor();
    await clientPage.getByTestId('save-network').click();
    await clientPage.getByText('Network configuration saved successfully!').waitFor();
    await clientPage.screenshot({ path: join(artifacts, 'lan-02-client-tab.png') });
  });

  await step('the client signs in with the server\'s account', async () => {
    // Its local session means nothing to the server: the page's next call
    // there is answered 401 and ends it, which may come before this step.
    // Sign out only if the frame is still there, in one step in the page.
    const login = clientPage.getByTestId('login-screen');
    await login.or(clientPage.getByTestId('sign-out')).first().waitFor();
    await clientPage.evaluate(() => document.querySelector('[data-testid="sign-out"]')?.click());
    await submitSignIn(clientPage, 'admin', 'client-pass-1');
    // The server's refusal, shown as client terminals show errors.
    await clientPage.getByRole('alert').getByText('Error: Invalid username or password', { exact: true }).waitFor();
    await submitSignIn(clientPage, 'admin', 'server-pass-1');
    await clientPage.getByTestId('sidebar').waitFor();
    await clientPage.getByTestId('title-bar').getByText('Sudvance Enterprise — Server Laundry').waitFor();
    const token = await clientPage.evaluate(() => localStorage.getItem('lan_session_token'));
    if (!token || token.length < 43) throw new Error(`no session token kept: ${token}`);
  });

  await step('a setting changed on the client persists on the server', async () => {
    await clientPage.locator('aside [data-screen="settings"]').click();
    await clientPage.locator('[data-tab="company"]').click();
    await field(clientPage, 'company_name').fill('Shared Laundry');
    await clientPage.getByTestId('save-settings').click();
    await clientPage.getByText('Settings updated successfully!').waitFor();
    expectEqual((await hostCall(serverUrl, 'get_settings')).company_name, 'Shared Laundry', 'server company name');
    expectEqual((await hostCall(clientUrl, 'get_settings')).company_name, 'Client Local', 'client company name');
    expectEqual((await hostCall(clientUrl, 'get_settings')).local_network_mode, 'CLIENT', 'client mode');
  });

  await step("an order taken at the client's terminal lands in the server's database", async () => {
    await clientPage.locator('aside [data-screen="pos"]').click();
    await clientPage.getByTestId('pos-item').first().click();
    await clientPage.getByRole('dialog').getByRole('button', { name: 'Save', exact: true }).click();
    await clientPage.getByRole('button', { name: 'Walk-in', exact: true }).click();
    await clientPage.keyboard.press('Control+Enter');
    await clientPage.getByTestId('order-success').waitFor();
    const orderNumber = (await clientPage.getByTestId('order-number').innerText()).trim();
    await clientPage.getByTestId('close-next').click();
    const found = await hostCall(serverUrl, 'list_orders', { search: orderNumber, limit: 10, offset: 0 });
    expectEqual(
      found.map((o) => o.order_number),
      [orderNumber],
      'order on the server',
    );
    const detail = await hostCall(serverUrl, 'get_order_details', { orderId: found[0].id });
    const audit = await hostCall(serverUrl, 'list_audit_logs', { limit: 100, offset: 0 });
    const made = audit.find((row) => row.action === 'ORDER_CREATED' && row.entity_id === found[0].id);
    expectEqual(made?.user_id, 1, 'acting user of the order, from the session');
    const onClient = await hostCall(clientUrl, 'list_orders', { limit: 10, offset: 0 });
    expectEqual(onClient.length, 0, "orders in the client's own database");
    clientOrder = { id: found[0].id, customerId: detail.customer_id };
  });

  await step("the client's driver board completes a delivery on the server, without a signature", async () => {
    const today = await pageDate(clientPage);
    const input = { order_id: clientOrder.id, customer_id: clientOrder.customerId, type: 'DELIVERY', scheduled_date: today, address: 'Shop 4, Karama' };
    await hostCall(serverUrl, 'create_pickup_delivery', { input });
    const task = (await hostCall(serverUrl, 'list_all_pickup_delivery', {})).find((t) => t.order_id === clientOrder.id);
    await clientPage.setViewportSize({ width: 390, height: 844 });
    await clientPage.getByTestId('bottom-nav').locator('[data-screen="logistics"]').click();
    const card = clientPage.getByTestId('driver-board').locator(`[data-task="${task.id}"]`);
    await card.getByRole('button', { name: 'Done' }).click();
    await clientPage.getByTestId('client-signature-note').waitFor();
    await clientPage.getByRole('button', { name: 'Save & Complete' }).click();
    await clientPage.getByTestId('signature-dialog').waitFor({ state: 'detached' });
    await card.getByRole('button', { name: 'Reopen' }).waitFor();
    const stored = (await hostCall(serverUrl, 'list_all_pickup_delivery', {})).find((t) => t.id === task.id);
    expectEqual(stored.status, 'COMPLETED', 'task on the server');
    await clientPage.setViewportSize({ width: 1280, height: 800 });
  });

  await step('a server restart ends the session and the client asks to sign in', async () => {
    await serverPage.getByRole('button', { name: 'Stop Server' }).click();
    await serverPage.getByTestId('server-status').getByText('Offline').waitFor();
    await serverPage.getByRole('button', { name: 'Start Server' }).click();
    await serverPage.getByTestId('server-status').getByText('Running').waitFor();
    await clientPage.reload();
    await clientPage.locator('aside [data-screen="settings"]').click();
    await clientPage.getByTestId('login-screen').waitFor();
    const token = await clientPage.evaluate(() => localStorage.getItem('lan_session_token'));
    expectEqual(token, null, 'token after the refusal');
    await submitSignIn(clientPage, 'casey', 'casey-pass');
    await clientPage.getByTestId('sidebar').waitFor();
    await clientPage.screenshot({ path: join(artifacts, 'lan-03-client-cashier.png') });
  });

  await step('no uncaught page errors', async () => {
    expectEqual(pageErrors.join('; '), '', 'page errors');
  });
} catch {
  // The failing step has been reported; the summary follows.
}
process.exit(await finish());
