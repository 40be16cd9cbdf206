import { afterEach, describe, expect, it, vi } from 'vitest';
import { OrderDetails } from '../../orders/OrderDetails';
import { OrdersList } from '../../orders/OrdersList';
import type { OrderListRow } from '../../shared/api/records';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { useCompanyStore } from '../../shared/stores/useCompanyStore';
import { orderDetail } from './orderFixtures';
import { mount } from './screenHarness';

const row = (id: number, customer = 'Omar'): OrderListRow => ({
  id,
  order_number: `ORD-00000${id}`,
  customer_id: 2,
  customer_name: customer,
  order_date: '2026-03-14',
  expected_delivery_date: null,
  priority: 'NORMAL',
  status: 'RECEIVED',
  payment_status: 'UNPAID',
  grand_total_cents: 2100,
  amount_paid_cents: 0,
});

const DETAIL = orderDetail({
  status: 'RECEIVED',
  customer_mobile: '0501112233',
  amount_paid_cents: 500,
  payment_status: 'PARTIALLY_PAID',
  items: [{ id: 1, item_id: null, item_name: 'Shirt', service_id: null, service_name: 'Wash', quantity: 2, unit_price_cents: 1000, line_total_cents: 2000 }],
  payments: [
    {
      id: 3,
      payment_date: '2026-03-14',
      payment_timestamp: 't',
      amount_cents: 500,
      payment_method: 'CASH',
      reference_number: null,
      notes: null,
      recorded_by_name: 'Asha',
      is_void: false,
      void_reason: null,
    },
  ],
});

afterEach(() => vi.restoreAllMocks());

describe('the orders list', () => {
  it('shows the terminal’s banner once and sends the filter as its arguments', async () => {
    sessionStorage.setItem('order_success_banner', 'Order ORD-000009 created successfully — PAID');
    const screen = await mount(<OrdersList onNewOrder={() => {}} onSelectOrder={() => {}} />, () => [row(1)]);
    expect(screen.text()).toContain('Order ORD-000009 created successfully — PAID');
    expect(sessionStorage.getItem('order_success_banner')).toBeNull();
    expect(screen.calls('list_orders')[0]).toMatchObject({ status: 'ACTIVE', payment_status: null, limit: 15, offset: 0 });
    await screen.click('[data-filter="UNPAID"]');
    expect(screen.calls('list_orders').at(-1)).toMatchObject({ status: null, paymentStatus: 'UNPAID', payment_status: 'UNPAID' });
  });

  it('keeps the newest search’s rows when an older answer arrives late', async () => {
    const answers: Record<string, (rows: OrderListRow[]) => void> = {};
    const screen = await mount(<OrdersList onNewOrder={() => {}} onSelectOrder={() => {}} />, (_cmd, args) =>
      new Promise((resolve) => {
        answers[String(args.search)] = resolve;
      }),
    );
    await screen.type('[name="orderSearch"]', 'o');
    await screen.type('[name="orderSearch"]', 'om');
    answers.om([row(2, 'Omar Newest')]);
    await screen.settle();
    answers.o([row(1, 'Older Answer')]);
    await screen.settle();
    expect(screen.text()).toContain('Omar Newest');
    expect(screen.text()).not.toContain('Older Answer');
  });
});

describe('the order drawer', () => {
  const open = async (role: string, handler: (cmd: string) => unknown = () => null, onClose = () => {}) => {
    useAuthStore.setState({ user: { id: 4, username: 'u', role, name: 'U', phone: null }, isAuthenticated: true });
    useCompanyStore.setState({ isLoaded: true, currencySymbol: 'AED' });
    return mount(<OrderDetails orderId={7} onClose={onClose} onOrderUpdated={() => {}} />, (cmd) => {
      if (cmd === 'get_order_details') return DETAIL;
      if (cmd === 'list_all_pickup_delivery') return [];
      if (cmd === 'get_items' || cmd === 'get_services') return [];
      return handler(cmd);
    });
  };

  it('offers voids to an administrator only', async () => {
    let screen = await open('admin');
    expect(screen.container.ownerDocument.querySelector('[data-testid="void-payment"]')).not.toBeNull();
    screen.unmount();
    screen = await open('CASHIER');
    expect(screen.container.ownerDocument.querySelector('[data-testid="void-payment"]')).toBeNull();
  });

  it('Esc closes a dialog opened in the drawer first, then the drawer', async () => {
    const onClose = vi.fn();
    const screen = await open('ADMIN', undefined, onClose);
    await screen.click('[data-testid="record-payment"]');
    expect(document.activeElement?.getAttribute('name')).toBe('paymentAmount');
    await screen.press('Escape');
    expect(document.querySelector('[name="paymentAmount"]')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await screen.press('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('refuses a payment above the outstanding amount and an empty item list without calling', async () => {
    const screen = await open('ADMIN');
    await screen.click('[data-testid="record-payment"]');
    const amount = document.querySelector<HTMLInputElement>('[name="paymentAmount"]')!;
    expect(amount.value).toBe('16');
    await screen.type('[name="paymentAmount"]', '16.01');
    await screen.click('[data-testid="submit-payment"]');
    expect(document.body.textContent).toContain('Payment amount cannot exceed outstanding balance: AED 16.00');
    expect(screen.calls('record_payment')).toHaveLength(0);

    await screen.clickText('Cancel');
    await screen.click('[data-testid="edit-items"]');
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    await screen.click('[aria-label="Remove item"]');
    await screen.click('[data-testid="save-items"]');
    expect(document.body.textContent).toContain('Order must contain at least one garment item.');
    expect(screen.calls('update_order_items')).toHaveLength(0);
  });
});
