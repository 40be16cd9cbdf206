// The schedule screens against a running headless test host on a fresh
// database: orders with a delivery and a pickup for today made through the
// page's bridge; a driver registered in the drivers tab; today's tasks show
// the delivery, assign the driver and reschedule the pickup (to a custom time
// on another day, then to a listed slot from all logistics); the driver board
// on a narrow window completes the delivery with a signature drawn with the
// mouse (an untouched pad and a failed save keep the dialog open), and the
// task list then carries the picture. Screenshots go to artifacts/browser/.
//
//   node tests/browser/logistics.mjs http://127.0.0.1:PORT
import { expectEqual, openBrowser, openFromSidebar, pageDate, setUpThroughBridge, signIn } from './harness.mjs';

const baseUrl = process.argv[2];
if (!baseUrl) {
  console.error('usage: logistics.mjs HOST_URL');
  process.exit(2);
}

const { page, step, shot, field, finish, pageErrors } = await openBrowser('logistics');

// Confirmations are accepted; every alert and question is kept to be checked.
const dialogs = [];
page.on('dialog', (dialog) => {
  dialogs.push(dialog.message());
  dialog.accept();
});

const invoke = (cmd, args) => page.evaluate(([c, a]) => window.__QS_BRIDGE__.invoke(c, a), [cmd, args]);
const localDay = (offset) => pageDate(page, offset);
const openScreen = (id, testId) => openFromSidebar(page, id, testId);
const taskOf = async (id) => (await invoke('list_all_pickup_delivery', {})).find((t) => t.id === id);

let today = '';
let deliveryId = 0;
let pickupId = 0;
let deliveryOrder = '';
let pickupOrder = '';

try {
  await step('a shop with three orders, a delivery and a pickup for today', async () => {
    await setUpThroughBridge(page, baseUrl, { company_name: 'Route Test Laundry', currency_symbol: 'AED', tax_enabled: 'false', region: 'UAE' });
    today = await localDay(0);
    const walkIn = (await invoke('get_pos_init_data', {})).walkin_customer_id;
    const orders = [];
    for (const delivery of [true, false, false]) {
      orders.push(
        await invoke('create_order', {
          input: {
            customer_id: walkIn,
            order_date: today,
            expected_delivery_date: today,
            priority: 'NORMAL',
            pickup_required: false,
            delivery_required: delivery,
            discount_value: 0,
            delivery_charge_cents: 0,
            items: [{ item_name: 'Shirt', service_name: 'Wash', quantity: 2, unit_price_cents: 1500 }],
            created_by: 1,
          },
        }),
      );
    }
    deliveryOrder = orders[0].order_number;
    pickupOrder = orders[1].order_number;
    await invoke('create_pickup_delivery', {
      input: {
        order_id: orders[1].order_id,
        customer_id: walkIn,
        type: 'PICKUP',
        scheduled_date: today,
        address: 'Villa 9, Jumeirah',
        notes: 'Ring twice',
      },
    });
    const tasks = await invoke('list_today_pickup_delivery', {});
    expectEqual(tasks.map((t) => t.type).sort(), ['DELIVERY', 'PICKUP'], "today's task types");
    deliveryId = tasks.find((t) => t.type === 'DELIVERY').id;
    pickupId = tasks.find((t) => t.type === 'PICKUP').id;
    await page.reload();
    await signIn(page, 'admin', 'admin-pass-1');
  });

  await step('a driver is registered in the drivers tab', async () => {
    await openScreen('all_schedules', 'all-schedules');
    await page.locator('[data-tab="drivers"]').click();
    await page.getByText('No drivers registered yet').waitFor();
    await page.getByRole('button', { name: 'Register Driver' }).click();
    await page.getByRole('button', { name: 'Save Profile' }).click();
    await field('driverName').fill('Dev Driver');
    await field('driverUsername').fill('dev');
    await page.getByRole('button', { name: 'Save Profile' }).click();
    await page.getByRole('dialog', { name: 'Register New Driver' }).waitFor();
    await field('driverPassword').fill('drive-pass-1');
    await field('driverMobile').fill('0551112222');
    await page.getByRole('button', { name: 'Save Profile' }).click();
    const row = page.locator('tr:has([data-driver="dev"])');
    await row.waitFor();
    expectEqual(await row.getByText('0551112222').count(), 1, 'driver mobile');
    expectEqual(await row.getByText('No email configured').count(), 1, 'driver e-mail');
    expectEqual(dialogs.slice(0, 2), ['Name and Username are required', 'Password is required for new driver accounts'], 'refusals');
    await shot('40-drivers-registry');
  });

  await step("today's tasks show the delivery and assign the driver", async () => {
    await openScreen('today_schedule', 'today-schedule');
    const deliveries = page.getByTestId('delivery-column');
    const card = deliveries.locator(`[data-task="${deliveryId}"]`);
    await card.waitFor();
    await deliveries.getByText('Order Deliveries (1)').waitFor();
    await page.getByTestId('pickup-column').getByText('Garment Pickups (1)').waitFor();
    expectEqual(await card.getByText(deliveryOrder, { exact: false }).count(), 1, 'order number on the card');
    expectEqual(await card.getByTestId('task-status').textContent(), 'SCHEDULED', 'status before');
    await card.getByRole('button', { name: 'Assign' }).click();
    await field('driverId').selectOption({ label: 'Dev Driver (DRIVER)' });
    await page.getByRole('button', { name: 'Save Assignment' }).click();
    await card.getByText('Assigned: Dev Driver').waitFor();
    expectEqual(await card.getByTestId('task-status').textContent(), 'ASSIGNED', 'status after');
    const stored = await taskOf(deliveryId);
    expectEqual([stored.status, stored.assigned_driver_name], ['ASSIGNED', 'Dev Driver'], 'stored assignment');
    await shot('41-today-assigned');
  });

  await step('the pickup is rescheduled to a custom time tomorrow, then to a listed slot', async () => {
    const tomorrow = await localDay(1);
    const card = page.getByTestId('pickup-column').locator(`[data-task="${pickupId}"]`);
    await card.getByRole('button', { name: 'Reschedule' }).click();
    expectEqual(await field('address').inputValue(), 'Villa 9, Jumeirah', 'address prefilled');
    await field('scheduledDate').fill(tomorrow);
    await field('timeSlot').selectOption('CUSTOM');
    await field('customTime').fill('18:15');
    await field('notes').fill('  Call first  ');
    await page.getByRole('button', { name: 'Confirm Reschedule' }).click();
    await card.waitFor({ state: 'detached' });
    await page.getByTestId('pickup-column').getByText('Garment Pickups (0)').waitFor();
    let stored = await taskOf(pickupId);
    expectEqual(
      [stored.scheduled_date, stored.time_slot_start, stored.time_slot_end, stored.notes, stored.address],
      [tomorrow, '18:15', '18:15', 'Call first', 'Villa 9, Jumeirah'],
      'rescheduled task',
    );

    await openScreen('all_schedules', 'all-schedules');
    await field('startDate').fill(tomorrow);
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="task-table"] tbody tr').length === 1);
    const row = page.getByTestId('task-table').locator('tbody tr', { hasText: pickupOrder });
    await row.waitFor();
    await row.getByRole('button', { name: 'Reschedule Task' }).click();
    expectEqual(await field('timeSlot').inputValue(), 'CUSTOM', 'a custom slot reopens on the custom choice');
    expectEqual(await field('customTime').inputValue(), '18:15', 'with its time');
    await field('timeSlot').selectOption({ label: 'Morning (09:00 - 12:00)' });
    await page.getByRole('button', { name: 'Confirm Reschedule' }).click();
    await row.getByText('Morning').waitFor();
    stored = await taskOf(pickupId);
    expectEqual([stored.scheduled_date, stored.time_slot_name], [tomorrow, 'Morning'], 'moved to the listed slot');
    await page.getByRole('button', { name: 'Clear Filters' }).click();
    await page.getByTestId('task-table').locator('tbody tr').nth(1).waitFor();
    await shot('42-all-schedules');
  });

  await step('the driver board completes the delivery with a drawn signature', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.getByTestId('bottom-nav').locator('[data-screen="logistics"]').click();
    await page.getByTestId('driver-board').waitFor();
    await page.getByRole('button', { name: 'Deliveries (1)' }).waitFor();
    await page.getByRole('button', { name: 'Completed (0)' }).waitFor();
    const card = page.getByTestId('driver-board').locator(`[data-task="${deliveryId}"]`);
    expectEqual(await card.getByRole('link', { name: 'Call' }).getAttribute('href'), 'tel:0000000000', "call link to the walk-in's mobile");
    await card.getByRole('button', { name: 'Done' }).click();
    const dialog = page.getByTestId('signature-dialog');
    await dialog.waitFor();

    await page.getByRole('button', { name: 'Save & Complete' }).click();
    await dialog.getByText('Please sign inside the box before saving.').waitFor();

    const box = await page.getByTestId('signature-pad').boundingBox();
    await page.mouse.move(box.x + 30, box.y + 100);
    await page.mouse.down();
    for (let i = 1; i <= 20; i += 1) await page.mouse.move(box.x + 30 + i * 10, box.y + 100 - Math.sin(i / 3) * 50, { steps: 2 });
    await page.mouse.up();

    // The first save fails as a busy database would: the dialog stays with the drawing.
    let failNext = true;
    await page.route('**/invoke', async (route) => {
      if (failNext && route.request().postDataJSON()?.cmd === 'save_driver_signature') {
        failNext = false;
        await route.fulfill({ status: 400, contentType: 'text/plain', body: 'database is locked' });
      } else {
        await route.continue();
      }
    });
    await page.getByRole('button', { name: 'Save & Complete' }).click();
    await dialog.getByText('database is locked').waitFor();
    expectEqual((await taskOf(deliveryId)).status, 'ASSIGNED', 'nothing stored by the failed save');
    await shot('43-signature');
    await page.getByRole('button', { name: 'Save & Complete' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.unroute('**/invoke');
    await page.getByRole('button', { name: 'Completed (1)' }).waitFor();
    expectEqual(await card.getByText('Completed', { exact: true }).count(), 1, 'board badge');

    const stored = await taskOf(deliveryId);
    expectEqual(stored.status, 'COMPLETED', 'stored status');
    if (!stored.completed_at) throw new Error('no completion time');
    if (!stored.signature_path?.startsWith('data:image/png;base64,')) throw new Error(`not a PNG data URL: ${stored.signature_path?.slice(0, 40)}`);
    const inked = await page.evaluate(async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, image.width, image.height);
      let count = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 0) count += 1;
      return count;
    }, stored.signature_path);
    if (inked < 200) throw new Error(`the signature holds only ${inked} inked pixels`);
    await shot('44-driver-board');
  });

  await step('the board reopens a completed task at once; today shows the completion', async () => {
    const card = page.getByTestId('driver-board').locator(`[data-task="${deliveryId}"]`);
    await card.getByRole('button', { name: 'Reopen' }).click();
    await page.getByRole('button', { name: 'Completed (0)' }).waitFor();
    expectEqual((await taskOf(deliveryId)).status, 'SCHEDULED', 'reopened');
    await invoke('save_driver_signature', { id: deliveryId, signatureBase64: (await taskOf(deliveryId)).signature_path, coordinates: null });

    await page.setViewportSize({ width: 1280, height: 800 });
    await openScreen('today_schedule', 'today-schedule');
    const today = page.getByTestId('delivery-column').locator(`[data-task="${deliveryId}"]`);
    await today.getByText('Completed at:', { exact: false }).waitFor();
    expectEqual(await today.getByRole('button', { name: 'Assign' }).count(), 0, 'no actions on a completed task');
    expectEqual(pageErrors, [], 'page errors');
  });
} catch {
  // The failing step has reported itself.
}
process.exit(await finish());
