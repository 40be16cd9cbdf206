import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SettingsScreen } from '../../settings/SettingsScreen';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { mountPoint, removeMountPoint } from './mountPoint';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const STORED = { company_name: 'Shop', tax_enabled: 'true', tax_rate: '500', last_backup_at: '2026-12-01' };
const invoke = vi.fn();
let root: Root;
let container: HTMLDivElement;

beforeEach(async () => {
  invoke.mockReset().mockImplementation(async (cmd: string) => {
    if (cmd === 'get_settings') return { ...STORED };
    if (cmd === 'list_users' || cmd === 'list_audit_logs' || cmd === 'list_backups') return [];
    return null;
  });
  window.__QS_BRIDGE__ = { invoke };
  useAuthStore.setState({ user: { id: 1, username: 'admin', role: 'ADMIN', name: 'A', phone: null }, isAuthenticated: true });
  ({ container, root } = mountPoint());
  await act(async () => root.render(<SettingsScreen />));
});

afterEach(() => {
  removeMountPoint({ container, root });
});

function typeInto(name: string, value: string) {
  const input = container.querySelector<HTMLInputElement>(`[name="${name}"]`)!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function click(selector: string) {
  await act(async () => container.querySelector<HTMLElement>(selector)!.click());
}

const updateCalls = () => invoke.mock.calls.filter(([cmd]) => cmd === 'update_settings');

describe('SettingsScreen save', () => {
  it('sends only the keys the user changed', async () => {
    typeInto('company_name', 'New Shop');
    await click('[data-tab="billing"]');
    typeInto('tax_rate', '1.005');
    await click('[data-testid="save-settings"]');
    expect(updateCalls()).toEqual([['update_settings', { settings: { company_name: 'New Shop', tax_rate: '101' } }]]);
    expect(container.textContent).toContain('Settings updated successfully!');

    // A second save sends nothing that is already stored.
    typeInto('tax_rate', '2');
    await click('[data-testid="save-settings"]');
    expect(updateCalls()[1]).toEqual(['update_settings', { settings: { tax_rate: '200' } }]);
  });

  it('refuses an emptied amount field with a message and sends nothing', async () => {
    await click('[data-tab="billing"]');
    typeInto('tax_rate', '');
    expect(container.textContent).toContain('Tax Rate (%) is required');
    await click('[data-testid="save-settings"]');
    expect(updateCalls()).toEqual([]);
    expect(container.querySelector('[role="alert"]')?.textContent).toBe('Tax Rate (%) is required');
  });
});

describe('SettingsScreen amount refusals end with their field', () => {
  async function toggle(name: string) {
    await act(async () => container.querySelector<HTMLInputElement>(`[name="${name}"]`)!.click());
  }

  it('a refusal of a field that is then hidden does not block the save', async () => {
    await click('[data-tab="billing"]');
    typeInto('tax_rate', '');
    await toggle('tax_enabled');
    expect(container.querySelector('[name="tax_rate"]')).toBeNull();
    await click('[data-testid="save-settings"]');
    expect(container.querySelector('[role="alert"]')).toBeNull();
    expect(updateCalls()).toEqual([['update_settings', { settings: { tax_enabled: 'false' } }]]);
  });

  it('a field shown again shows its stored value, without the old refusal', async () => {
    await click('[data-tab="billing"]');
    typeInto('tax_rate', 'abc');
    await click('[data-tab="company"]');
    await click('[data-tab="billing"]');
    expect(container.querySelector<HTMLInputElement>('[name="tax_rate"]')!.value).toBe('5');
    expect(container.textContent).not.toContain('Tax Rate (%) is');
    await click('[data-testid="save-settings"]');
    expect(container.querySelector('[role="alert"]')).toBeNull();
    expect(container.textContent).toContain('Settings updated successfully!');
  });

  it('a refused field typed valid again saves', async () => {
    await click('[data-tab="billing"]');
    typeInto('tax_rate', '');
    typeInto('tax_rate', '6');
    await click('[data-testid="save-settings"]');
    expect(container.querySelector('[role="alert"]')).toBeNull();
    expect(updateCalls()).toEqual([['update_settings', { settings: { tax_rate: '600' } }]]);
  });
});

describe('SettingsScreen network tab', () => {
  let running = false;
  const serverCalls = () => invoke.mock.calls.filter(([cmd]) => cmd.includes('network') || cmd === 'update_settings');

  beforeEach(async () => {
    running = false;
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'get_settings') return { ...STORED, local_network_mode: 'SERVER', local_server_port: '8080' };
      if (cmd === 'list_users' || cmd === 'list_audit_logs' || cmd === 'list_backups') return [];
      if (cmd === 'start_network_server') running = true;
      if (cmd === 'stop_network_server') running = false;
      if (cmd === 'get_network_server_status') return running;
      return null;
    });
    act(() => root.unmount());
    root = createRoot(container);
    await act(async () => root.render(<SettingsScreen />));
    await click('[data-tab="network"]');
  });

  it('starts and stops the server with the port of the port field', async () => {
    expect(container.querySelector('[data-testid="server-status"]')?.textContent).toBe('Offline');
    await click('[data-testid="server-panel"] button.bg-brand');
    expect(invoke).toHaveBeenCalledWith('start_network_server', { port: 8080 });
    expect(container.querySelector('[data-testid="server-status"]')?.textContent).toBe('Running');
    expect(container.textContent).toContain('Local server started successfully!');
  });

  it('a start on a port that cannot be bound shows why and the server as offline', async () => {
    const taken = 'Cannot listen on 0.0.0.0:8080: Address already in use';
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'start_network_server') throw taken;
      if (cmd === 'get_network_server_status') return false;
      return null;
    });
    await click('[data-testid="server-panel"] button.bg-brand');
    expect(container.querySelector('[role="alert"]')?.textContent).toContain(taken);
    expect(container.textContent).not.toContain('Local server started successfully!');
    expect(container.querySelector('[data-testid="server-status"]')?.textContent).toBe('Offline');

    await click('[data-testid="save-network"]');
    expect(container.querySelector('[role="alert"]')?.textContent).toContain(
      `The network configuration was saved, but the local server could not start: ${taken}`,
    );
    expect(container.textContent).not.toContain('Network configuration saved successfully!');
  });

  it('a server that could not start at launch says why when the screen opens, until a start succeeds', async () => {
    const taken = 'Cannot listen on 0.0.0.0:8080: Address already in use';
    let failure: string | null = taken;
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'get_settings') return { ...STORED, local_network_mode: 'SERVER', local_server_port: '8080' };
      if (cmd === 'list_users' || cmd === 'list_audit_logs' || cmd === 'list_backups') return [];
      if (cmd === 'get_network_server_failure') return failure;
      if (cmd === 'start_network_server') failure = null;
      if (cmd === 'get_network_server_status') return failure === null;
      return null;
    });
    act(() => root.unmount());
    root = createRoot(container);
    await act(async () => root.render(<SettingsScreen />));
    expect(container.querySelector('[role="alert"]')?.textContent).toContain(taken);
    await click('[data-tab="network"]');
    expect(container.querySelector('[data-testid="server-status"]')?.textContent).toBe('Offline');
    await click('[data-testid="server-panel"] button.bg-brand');
    expect(container.querySelector('[role="alert"]')).toBeNull();
    expect(container.querySelector('[data-testid="server-status"]')?.textContent).toBe('Running');
  });

  it('leaving SERVER asks first; declining changes nothing', async () => {
    const select = container.querySelector<HTMLSelectElement>('[name="local_network_mode"]')!;
    act(() => {
      select.value = 'STANDALONE';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    invoke.mockClear();
    await click('[data-testid="save-network"]');
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(serverCalls()).toEqual([]);
    confirm.mockReturnValue(true);
    await click('[data-testid="save-network"]');
    expect(serverCalls().map(([cmd]) => cmd)).toEqual(['update_settings', 'stop_network_server', 'get_network_server_status']);
    expect(container.textContent).toContain('Network configuration saved successfully!');
    expect(localStorage.getItem('local_network_mode')).toBe('STANDALONE');
    confirm.mockRestore();
  });
});

describe('SettingsScreen tabs', () => {
  it.each([
    ['ADMIN', true],
    ['Admin', true],
    [' admin ', true],
    ['adm\u0131n', false],
    ['MANAGER', false],
  ])('shows the administrator tabs to a user whose role is %j: %s', async (role, shown) => {
    await act(async () => useAuthStore.setState({ user: { id: 1, username: 'owner', role, name: 'O', phone: null } }));
    const tabs = [...container.querySelectorAll('[data-tab]')].map((tab) => tab.getAttribute('data-tab'));
    expect(tabs).toEqual(shown ? ['company', 'billing', 'staff', 'backup', 'logs', 'network'] : ['company', 'billing']);
  });
});
