import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ExpensesScreen } from '../../expenses/ExpensesScreen';
import type { Expense } from '../../shared/api/records';
import { exportCsv, exportListCsv, programWritesExports } from '../../shared/helpers/exportCsv';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { expense } from './expenseFixtures';
import { mount } from './screenHarness';

vi.mock('../../shared/helpers/exportCsv', () => ({ exportCsv: vi.fn(), exportListCsv: vi.fn(), programWritesExports: vi.fn(() => false) }));

const FUEL = expense({
  id: 4,
  category_id: 2,
  description: 'Van diesel',
  amount: 2500,
  reference: 'INV-9',
  created_by: 3,
  created_by_name: null,
});

let screen: Awaited<ReturnType<typeof mount>>;
let voidAnswer: () => unknown;
let listAnswer: (args: Record<string, unknown>) => unknown;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 2, 4, 23, 30));
  useAuthStore.setState({ user: { id: 3, username: 'c', role: 'CASHIER', name: 'C', phone: null }, isAuthenticated: true });
  voidAnswer = () => null;
  listAnswer = () => [FUEL];
  screen = await mount(<ExpensesScreen />, (cmd, args) => {
    if (cmd === 'get_expense_categories') return [{ id: 2, name: 'Fuel', is_active: 1 }];
    if (cmd === 'list_expenses') return listAnswer(args);
    if (cmd === 'void_expense') return voidAnswer();
    if (cmd === 'create_expense_category') throw 'UNIQUE constraint failed: expense_categories.name';
    return null;
  });
});

afterEach(() => {
  screen.unmount();
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.mocked(exportCsv).mockClear();
  vi.mocked(exportListCsv).mockClear();
  vi.mocked(programWritesExports).mockReturnValue(false);
});

describe('ExpensesScreen', () => {
  it('loads without filters and reloads when one changes, not when the search does', async () => {
    expect(screen.calls('list_expenses')).toEqual([
      { startDate: null, start_date: null, endDate: null, end_date: null, categoryId: null, category_id: null },
    ]);
    expect(screen.text()).toContain('Unknown'); // no recording user's name
    await screen.type('[name="search"]', 'zzz');
    expect(screen.text()).toContain('No expense records found');
    expect(screen.calls('list_expenses')).toHaveLength(1);
    await screen.type('[name="categoryFilter"]', '2');
    expect(screen.calls('list_expenses').at(-1)).toMatchObject({ categoryId: 2, category_id: 2 });
    expect(screen.container.querySelector('[data-testid="today-total"]')?.textContent).toContain('1 transactions');
  });

  it('keeps the newest dates’ list when an older answer arrives late', async () => {
    const pending: Record<string, (rows: Expense[]) => void> = {};
    listAnswer = (args) => new Promise((resolve) => (pending[String(args.startDate)] = resolve));
    await screen.type('[name="fromDate"]', '2026-03-01');
    await screen.type('[name="fromDate"]', '2026-03-02');
    pending['2026-03-02']([{ ...FUEL, description: 'Newest list' }]);
    await screen.settle();
    pending['2026-03-01']([{ ...FUEL, description: 'Older list' }]);
    await screen.settle();
    expect(screen.text()).toContain('Newest list');
    expect(screen.text()).not.toContain('Older list');
  });

  it('records an expense on the local date in cents', async () => {
    await screen.click('[data-testid="record-expense-open"]');
    expect(screen.container.querySelector<HTMLInputElement>('[name="expenseDate"]')!.value).toBe('2026-03-04');
    await screen.type('[name="categoryId"]', '2');
    await screen.type('[name="amount"]', '12.5');
    await screen.type('[name="description"]', '  ');
    await screen.type('[name="reference"]', ' R-1 ');
    await screen.click('[data-testid="save-expense"]');
    expect(screen.calls('create_expense')).toEqual([
      {
        expenseDate: '2026-03-04',
        expense_date: '2026-03-04',
        categoryId: 2,
        category_id: 2,
        description: null,
        amount: 1250,
        paymentMethod: 'CASH',
        payment_method: 'CASH',
        reference: 'R-1',
        notes: null,
        createdBy: 3,
        created_by: 3,
      },
    ]);
    expect(screen.container.querySelector('[data-testid="record-expense"]')).toBeNull();
    expect(screen.calls('list_expenses')).toHaveLength(2);
  });

  it('says in words that an inline category name is taken', async () => {
    await screen.click('[data-testid="record-expense-open"]');
    await screen.clickText('New Category');
    await screen.type('[name="newCategory"]', ' Fuel ');
    await screen.clickText('Create');
    expect(screen.text()).toContain(
      'An expense category named "Fuel" already exists; choose it from the list. (UNIQUE constraint failed: expense_categories.name)',
    );
  });

  it('asks for a reason and shows the refusal of a non-administrator', async () => {
    await screen.click('[data-testid="cancel-expense"]');
    expect(screen.text()).toContain('Are you sure you want to cancel the expense of AED 25.00 recorded on 2026-03-04 for Fuel?');
    await screen.click('[data-testid="confirm-void"]');
    expect(screen.container.querySelector('[data-testid="void-expense"] [role="alert"]')?.textContent).toBe('Void reason is required.');
    voidAnswer = () => {
      throw 'Permission denied: Only Administrators can void expenses.';
    };
    await screen.type('[name="voidReason"]', '  duplicate ');
    await screen.click('[data-testid="confirm-void"]');
    expect(screen.calls('void_expense')).toEqual([{ id: 4, voidedBy: 3, voided_by: 3, voidReason: 'duplicate', void_reason: 'duplicate' }]);
    expect(screen.container.querySelector('[data-testid="void-expense"] [role="alert"]')?.textContent).toBe(
      'Permission denied: Only Administrators can void expenses.',
    );
  });

  it('exports the searched list, and only says so when it is empty', async () => {
    const alertSpy = vi.spyOn(window, 'alert').mockImplementation(() => {});
    await screen.type('[name="search"]', 'nothing');
    await screen.click('[data-testid="export-expenses"]');
    expect(alertSpy).toHaveBeenCalledWith('No expenses available to export.');
    expect(exportCsv).not.toHaveBeenCalled();
    expect(exportListCsv).not.toHaveBeenCalled();
  });

  it('in the window, has the program write the list under its filters and search to the chosen file', async () => {
    vi.mocked(programWritesExports).mockReturnValue(true);
    await screen.type('[name="categoryFilter"]', '2');
    await screen.type('[name="search"]', 'DIESEL');
    await screen.click('[data-testid="export-expenses"]');
    expect(exportListCsv).toHaveBeenCalledTimes(1);
    const [fileName, write] = vi.mocked(exportListCsv).mock.calls[0];
    expect(fileName).toBe('expenses_export.csv');
    await write('/home/shop/e.csv');
    expect(screen.calls('export_expenses_csv')).toEqual([
      expect.objectContaining({ startDate: null, endDate: null, categoryId: 2, search: 'DIESEL', path: '/home/shop/e.csv' }),
    ]);
    expect(exportCsv).not.toHaveBeenCalled();
  });
});
