import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useFunctionKeys } from '../../app/useFunctionKeys';
import { MobilePos } from '../../pos/MobilePos';
import { PosTerminal } from '../../pos/PosTerminal';
import type { Customer, OrderCreated } from '../../shared/api/records';
import { SEARCH_DELAY_MS } from '../../shared/customers/useCustomerBookSearch';
import { useNavigationStore } from '../../shared/stores/useNavigationStore';
import { INIT } from './posFixtures';
import { mount } from './screenHarness';

// Not among the start data's customers: found only by the search of the whole book.
const FAR: Customer = {
  id: 4242,
  customer_code: 'CUST-4242',
  name: 'Zara Farouk',
  mobile: '0509998877',
  alternate_mobile: null,
  email: null,
  address: null,
  area: null,
  customer_type: 'REGULAR',
  notes: null,
  is_system: false,
  is_active: true,
  opening_balance_cents: 0,
  outstanding_balance_cents: 0,
  created_at: '2026-01-01T00:00:00Z',
};

const CREATED: OrderCreated = {
  order_id: 9,
  order_number: 'ORD-000009',
  grand_total_cents: 1000,
  payment_status: 'UNPAID',
  preview_matched: true,
  client_preview_cents: 1000,
};

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function answer(cmd: string) {
  switch (cmd) {
    case 'get_pos_init_data':
      return INIT;
    case 'get_customers':
      return [FAR];
    case 'create_order':
      return CREATED;
    case 'get_tracking_base_url':
      return 'https://track.example';
    case 'get_categories':
    case 'get_services':
      return [];
    default:
      return {};
  }
}

/** The terminal as the page shows it: with the page's function keys. */
function TerminalOnPage(props: Parameters<typeof PosTerminal>[0]) {
  useFunctionKeys();
  return <PosTerminal {...props} />;
}

/** A terminal with one shirt (AED 10.00) in its cart. */
async function terminalWithShirt() {
  const onCancel = vi.fn();
  const onOrderSaved = vi.fn();
  useNavigationStore.getState().setScreen('pos');
  const screen = await mount(<TerminalOnPage walkinId={1} onCancel={onCancel} onOrderSaved={onOrderSaved} />, answer);
  await screen.click('[data-testid="pos-item"]');
  await screen.clickText('Save');
  const cartLines = () => screen.container.querySelectorAll('[data-testid="cart-line"]').length;
  return { screen, onCancel, onOrderSaved, cartLines };
}

describe('the terminal', () => {
  it('names a customer found by the search of the whole book on the saved order', async () => {
    vi.useFakeTimers();
    const screen = await mount(<PosTerminal walkinId={1} onCancel={() => {}} onOrderSaved={() => {}} />, answer);
    await screen.type('[aria-label="Customer"]', 'Zara');
    // The search of the whole book waits for the typing to pause.
    await act(async () => vi.advanceTimersByTime(SEARCH_DELAY_MS));
    expect(screen.calls('get_customers')[0]).toMatchObject({ search: 'Zara' });
    const found = [...screen.container.querySelectorAll<HTMLElement>('[data-testid="customer-list"] button')].find((b) => b.textContent?.includes('Zara Farouk'));
    await act(async () => found!.click());
    expect(screen.text()).toContain('CUST-4242');

    await screen.click('[data-testid="pos-item"]');
    await screen.clickText('Save');
    await screen.click('[data-testid="save-order"]');
    expect(screen.calls('create_order')[0]).toMatchObject({ input: { customer_id: 4242 } });
    const dialog = screen.container.querySelector('[data-testid="order-success"]')!;
    expect(dialog.textContent).toContain('Zara Farouk');
    expect(dialog.textContent).not.toContain('Walk-in');
  });
});

describe('the terminal’s keys', () => {
  it.each([
    ['the suggestion list', '[aria-label="Customer"]', '[data-testid="customer-list"]'],
    ['the add-customer dialog', null, '[role="dialog"][aria-label="Add New Customer"]'],
    ['the service picker', '[data-testid="pos-item"]', '[role="dialog"][aria-label="Shirt"]'],
  ])('Esc closes %s and keeps the cart, F1–F4 leave it open; Esc with nothing open leaves', async (_what, opener, layer) => {
    const { screen, onCancel, cartLines } = await terminalWithShirt();
    if (opener === '[aria-label="Customer"]') await act(async () => screen.container.querySelector<HTMLInputElement>(opener)!.focus());
    else if (opener) await screen.click(opener);
    else await screen.clickText('+ Add Customer');
    expect(screen.container.querySelector(layer)).not.toBeNull();

    for (const key of ['F1', 'F2', 'F3', 'F4']) await screen.press(key);
    expect(useNavigationStore.getState().activeScreen).toBe('pos');
    expect(screen.container.querySelector(layer)).not.toBeNull();
    expect(cartLines()).toBe(1);

    await screen.press('Escape');
    expect(screen.container.querySelector(layer)).toBeNull();
    expect(onCancel).not.toHaveBeenCalled();
    expect(cartLines()).toBe(1);

    // With nothing open the keys are the page's again.
    await screen.press('F3');
    expect(useNavigationStore.getState().activeScreen).toBe('customers');
    await screen.press('Escape');
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('walks the suggestion list with ↓ and ↑ and chooses with Enter', async () => {
    vi.useFakeTimers();
    const { screen } = await terminalWithShirt();
    await screen.type('[aria-label="Customer"]', 'Zara');
    await act(async () => vi.advanceTimersByTime(SEARCH_DELAY_MS));
    await act(async () => screen.container.querySelector<HTMLInputElement>('[aria-label="Customer"]')!.focus());
    // Zara Farouk, then "+ Create New Customer": ↑ from none goes round to the last.
    await screen.press('ArrowUp');
    expect(screen.container.querySelector('[data-active]')?.textContent).toContain('Create New Customer');
    await screen.press('ArrowDown');
    expect(screen.container.querySelector('[data-active]')?.textContent).toContain('Zara Farouk');
    await screen.press('Enter');
    expect(screen.container.querySelector('[data-testid="customer-list"]')).toBeNull();
    expect(screen.text()).toContain('CUST-4242');
  });

  it('shows its shortcuts', async () => {
    const { screen } = await terminalWithShirt();
    const hints = screen.container.querySelector('[data-testid="shortcut-hints"]')!.textContent;
    for (const key of ['Ctrl+Enter', 'Esc', 'F1', 'F2', 'F3', 'F4']) expect(hints).toContain(key);
  });
});

describe('the terminal’s save', () => {
  it('records an amount above the total as a payment of the total and shows the change', async () => {
    const { screen } = await terminalWithShirt();
    await screen.clickText('Walk-in');
    await screen.type('[aria-label="Amount received"]', '25');
    expect(screen.container.querySelector('[data-testid="change-line"]')!.textContent).toBe('Change: AED 15.00');
    await screen.click('[data-testid="save-order"]');
    expect(screen.calls('create_order')[0]).toMatchObject({ input: { payment: { amount_cents: 1000 } } });
    expect(screen.container.querySelector('[data-testid="order-change"]')!.textContent).toBe('AED 15.00');
    expect(screen.container.querySelector('[role="alert"]')).toBeNull();
  });

  it('clears a refusal once its cause is fixed', async () => {
    const { screen } = await terminalWithShirt();
    await screen.click('[data-testid="save-order"]');
    expect(screen.container.querySelector('[role="alert"]')?.textContent).toBe('Please select a customer or click Walk-in.');
    await screen.clickText('Walk-in');
    expect(screen.container.querySelector('[role="alert"]')).toBeNull();
  });

  it('Esc and Ctrl+Enter on the success dialog start the next order', async () => {
    const { screen, onOrderSaved, onCancel } = await terminalWithShirt();
    await screen.clickText('Walk-in');
    await screen.press('Enter', { ctrlKey: true });
    expect(screen.calls('create_order')).toHaveLength(1);
    await screen.press('Enter', { ctrlKey: true });
    expect(onOrderSaved).toHaveBeenCalledTimes(1);
    await screen.press('Escape');
    expect(onOrderSaved).toHaveBeenCalledTimes(2);
    expect(onCancel).not.toHaveBeenCalled();
  });
});

describe('the narrow terminal', () => {
  it('shows the surcharge, so its rows add up to the grand total', async () => {
    const screen = await mount(<MobilePos />, (cmd) => {
      switch (cmd) {
        case 'get_pos_init_data':
          return INIT;
        case 'get_categories':
          return [{ id: 1, name: 'Men' }];
        case 'get_services':
          return [{ id: 3, name: 'Wash' }];
        default:
          return [];
      }
    });
    const press = (text: string) =>
      act(async () => [...screen.container.querySelectorAll<HTMLElement>('button')].find((b) => b.textContent?.includes(text))!.click());
    await press('Shirt');
    await press('View Order Cart');
    await screen.clickText('EXPRESS +50%');
    expect(screen.text()).toContain('Surcharge (EXPRESS)');
    expect(screen.container.querySelector('[data-testid="total-surcharge"]')?.textContent).toBe('+5.00 AED');
  });
});
