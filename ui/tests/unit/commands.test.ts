import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { callCommand } from '../../shared/api/callCommand';
import { COMMANDS, isCommandName, snakeKey, withNetworkKeys, type CommandResult } from '../../shared/api/commands';
import type { OrderListRow } from '../../shared/api/records';

const commandsDir = resolve(import.meta.dirname, '../../../src/commands');
const rowSources = readdirSync(commandsDir)
  .filter((name) => /^rows_.*\.cpp$/.test(name))
  .map((name) => readFileSync(join(commandsDir, name), 'utf8'));

/** The names of the C++ command table's rows, and whether each is served to the page only. */
function cppRows(): Map<string, { pageOnly: boolean }> {
  const rows = new Map<string, { pageOnly: boolean }>();
  for (const source of rowSources) {
    for (const m of source.matchAll(/\b(command|page_command)<[^>]*>\(\s*"([a-z_]+)"/g)) rows.set(m[2], { pageOnly: m[1] === 'page_command' });
  }
  return rows;
}

describe('command map', () => {
  it('has a row for every row of the C++ command table, page-only where the table says so', () => {
    const rows = cppRows();
    expect(rows.size).toBeGreaterThan(40);
    for (const [name, { pageOnly }] of rows) {
      expect(isCommandName(name), `${name} is missing from ui/shared/api/commands.ts`).toBe(true);
      if (isCommandName(name)) expect(Boolean(COMMANDS[name].pageOnly), `${name} pageOnly`).toBe(pageOnly);
    }
  });

  it('sends no second key for the keys the network reads as an alias', () => {
    const aliases = rowSources.flatMap((s) => [...s.matchAll(/\.alias\("([A-Za-z0-9]+)"\)/g)].map((m) => m[1]));
    expect(aliases.length).toBeGreaterThan(0);
    for (const alias of aliases) {
      const declared = Object.values(COMMANDS).some(
        (row) => (row as { networkKeys?: Record<string, string | null> }).networkKeys?.[alias] === null,
      );
      expect(declared, `networkKeys { ${alias}: null }`).toBe(true);
    }
  });
});

describe('withNetworkKeys', () => {
  it('adds the snake_case key beside each camelCase key', () => {
    expect(snakeKey('clientPreviewCents')).toBe('client_preview_cents');
    expect(withNetworkKeys('create_order', { input: { a: 1 }, clientPreviewCents: 500 })).toEqual({
      input: { a: 1 },
      clientPreviewCents: 500,
      client_preview_cents: 500,
    });
    expect(withNetworkKeys('update_user', { id: 2, isActive: false, mobile: null })).toEqual({
      id: 2,
      isActive: false,
      is_active: false,
      mobile: null,
    });
  });

  it('uses the declared network names and sends nulls, skips undefined', () => {
    expect(withNetworkKeys('update_order_status', { orderId: 7, newStatus: 'READY', userId: 3, notes: undefined })).toEqual({
      orderId: 7,
      order_id: 7,
      newStatus: 'READY',
      new_status: 'READY',
      userId: 3,
      changed_by: 3,
      notes: undefined,
    });
    expect(withNetworkKeys('list_payments', { method: null, startDate: '2026-01-01' })).toEqual({
      method: null,
      payment_method: null,
      startDate: '2026-01-01',
      start_date: '2026-01-01',
    });
  });

  it('sends an alias key alone, and page-only commands as given', () => {
    expect(withNetworkKeys('change_user_password', { id: 1, newPasswordCleartext: 'secret1' })).toEqual({
      id: 1,
      newPasswordCleartext: 'secret1',
    });
    expect(withNetworkKeys('save_company_logo', { base64Data: '' })).toEqual({ base64Data: '' });
    expect(withNetworkKeys('create_time_slot', { slotName: 'A', startTime: '09:00', endTime: '10:00', displayOrder: 1 })).toEqual({
      slotName: 'A',
      startTime: '09:00',
      endTime: '10:00',
      displayOrder: 1,
    });
  });

  it('keeps a key the caller already gave', () => {
    expect(withNetworkKeys('create_order', { clientPreviewCents: 1, client_preview_cents: 2 })).toEqual({
      clientPreviewCents: 1,
      client_preview_cents: 2,
    });
  });
});

describe('callCommand with the map', () => {
  const invoke = vi.fn();
  beforeEach(() => {
    localStorage.clear();
    invoke.mockReset().mockResolvedValue([]);
    window.__QS_BRIDGE__ = { invoke };
  });
  afterEach(() => {
    delete window.__QS_BRIDGE__;
  });

  it('sends both key forms from one declaration', async () => {
    await callCommand('create_user', {
      name: 'Casey',
      username: 'casey',
      passwordCleartext: 'pw1234',
      mobile: null,
      email: null,
      role: 'CASHIER',
    });
    expect(invoke).toHaveBeenCalledWith('create_user', {
      name: 'Casey',
      username: 'casey',
      passwordCleartext: 'pw1234',
      password_cleartext: 'pw1234',
      mobile: null,
      email: null,
      role: 'CASHIER',
    });
  });

  it('checks arguments and infers results at compile time', async () => {
    const rows = await callCommand('list_orders', { limit: 15, offset: 0, paymentStatus: 'PAID' });
    const typed: OrderListRow[] = rows;
    expect(typed).toEqual([]);
    const version: CommandResult<'get_app_version'> = 'x';
    expect(version).toBe('x');
    if (Math.random() > 2) {
      // @ts-expect-error: an unknown command
      await callCommand('no_such_command');
      // @ts-expect-error: a missing required argument
      await callCommand('list_orders', { limit: 1 });
      // @ts-expect-error: a misspelled key
      await callCommand('get_order_details', { order_id: 1 });
      // @ts-expect-error: a command with arguments called without them
      await callCommand('login');
    }
  });
});
