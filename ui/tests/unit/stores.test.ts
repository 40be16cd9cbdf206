import { beforeEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();

beforeEach(() => {
  vi.resetModules();
  localStorage.clear();
  invoke.mockReset();
  window.__QS_BRIDGE__ = { invoke };
});

async function loadAuth() {
  return (await import('../../shared/stores/useAuthStore')).useAuthStore;
}

const ADMIN = { id: 1, username: 'admin', role: 'ADMIN', name: 'Administrator', phone: null };

describe('auth store persistence', () => {
  it('restores a stored sign-in', async () => {
    localStorage.setItem('auth-storage', JSON.stringify({ state: { user: ADMIN, isAuthenticated: true, isFirstRun: false }, version: 0 }));
    const store = await loadAuth();
    expect(store.getState()).toMatchObject({ user: ADMIN, isAuthenticated: true, isFirstRun: false, hydrated: true });
  });

  it.each([
    ['not JSON', '{oops'],
    ['another version', JSON.stringify({ state: { user: ADMIN, isAuthenticated: true, isFirstRun: false }, version: 1 })],
    ['signed in without a user', JSON.stringify({ state: { user: null, isAuthenticated: true, isFirstRun: false }, version: 0 })],
    ['wrong field kinds', JSON.stringify({ state: { user: 'x', isAuthenticated: 'yes' }, version: 0 })],
  ])('%s reads as signed out and still hydrates', async (_name, stored) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('auth-storage', stored);
    const store = await loadAuth();
    expect(store.getState()).toMatchObject({ user: null, isAuthenticated: false, isFirstRun: true, hydrated: true });
  });

  it('writes only the three persisted fields', async () => {
    const store = await loadAuth();
    invoke.mockImplementation(async (cmd: string) => (cmd === 'login' ? ADMIN : {}));
    await expect(store.getState().login('admin', 'secret1')).resolves.toBe(true);
    expect(JSON.parse(localStorage.getItem('auth-storage')!)).toEqual({
      state: { user: ADMIN, isAuthenticated: true, isFirstRun: true },
      version: 0,
    });
    store.getState().logout();
    expect(store.getState()).toMatchObject({ user: null, isAuthenticated: false });
  });

  it('a session the server no longer knows signs this terminal out, keeping why', async () => {
    localStorage.setItem('auth-storage', JSON.stringify({ state: { user: ADMIN, isAuthenticated: true, isFirstRun: false }, version: 0 }));
    const store = await loadAuth();
    const { sessionEnded } = await import('../../shared/api/serverSession');
    sessionEnded('Your role was changed; sign in again');
    expect(store.getState()).toMatchObject({ user: null, isAuthenticated: false, error: 'Your role was changed; sign in again' });
    // The reason is shown, never stored.
    expect(localStorage.getItem('auth-storage')).not.toContain('role was changed');
  });

  it('keeps the failure text of a refused login', async () => {
    const store = await loadAuth();
    invoke.mockRejectedValue('Invalid username or password');
    await expect(store.getState().login('admin', 'wrong')).resolves.toBe(false);
    expect(store.getState()).toMatchObject({ error: 'Invalid username or password', isLoading: false, isAuthenticated: false });
  });

  it('keeps the stored first-run flag when the check fails', async () => {
    localStorage.setItem('auth-storage', JSON.stringify({ state: { user: null, isAuthenticated: false, isFirstRun: false }, version: 0 }));
    const store = await loadAuth();
    invoke.mockRejectedValue('boom');
    await store.getState().checkFirstRun();
    expect(store.getState()).toMatchObject({ isFirstRun: false, error: 'boom', isLoading: false });
  });
});

describe('company store', () => {
  it('fills fields with their fallbacks and applies the theme', async () => {
    invoke.mockResolvedValue({
      company_name: '',
      invoice_footer_text: '',
      show_bank_on_invoice: 'TRUE',
      currency_symbol: '₹',
    });
    const { useCompanyStore } = await import('../../shared/stores/useCompanyStore');
    await useCompanyStore.getState().loadCompany();
    expect(useCompanyStore.getState()).toMatchObject({
      name: 'My Laundry',
      invoiceFooterText: '',
      invoiceThankYouText: 'Thank you for your business!',
      showBankOnInvoice: false,
      currencySymbol: '₹',
      region: 'UAE',
      themePreset: 'blue',
      isLoaded: true,
    });
    expect(document.documentElement.style.getPropertyValue('--theme-primary')).toBe('#1E40AF');
  });

  it('keeps its fields when the settings cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    invoke.mockRejectedValue('database is locked');
    const { useCompanyStore } = await import('../../shared/stores/useCompanyStore');
    await expect(useCompanyStore.getState().loadCompany()).resolves.toBeUndefined();
    expect(useCompanyStore.getState()).toMatchObject({ name: '', isLoaded: false });
  });
});
