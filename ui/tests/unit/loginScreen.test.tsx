import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mountPoint, removeMountPoint } from './mountPoint';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const invoke = vi.fn();
const fetchMock = vi.fn();
let root: Root;
let container: HTMLDivElement;

const ADMIN = { id: 1, username: 'admin', role: 'ADMIN', name: 'Administrator', phone: null };

beforeEach(() => {
  vi.resetModules();
  localStorage.clear();
  invoke.mockReset().mockResolvedValue({});
  window.__QS_BRIDGE__ = { invoke };
  vi.stubGlobal('fetch', fetchMock);
  // A client terminal signed in on its server terminal.
  localStorage.setItem('local_network_mode', 'CLIENT');
  localStorage.setItem('local_server_ip', '10.1.2.3');
  localStorage.setItem('lan_session_token', 'tok');
  localStorage.setItem('auth-storage', JSON.stringify({ state: { user: ADMIN, isAuthenticated: true, isFirstRun: false }, version: 0 }));
  ({ container, root } = mountPoint());
});

afterEach(() => {
  removeMountPoint({ container, root });
  delete window.__QS_BRIDGE__;
  vi.unstubAllGlobals();
});

function typePassword(value: string) {
  const input = container.querySelector<HTMLInputElement>('[name="password"]')!;
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

const banner = () => container.querySelector('[role="alert"]')?.textContent ?? '';

describe('a session the server ends', () => {
  it.each([
    'This account has been deactivated',
    'Your role was changed; sign in again',
    'Your password was changed; sign in again',
    "The shop's data was restored from a backup; sign in again",
    'The server was restarted; sign in again',
  ])('drops the counter to the sign-in screen, which says: %s', async (reason) => {
    const { useAuthStore } = await import('../../shared/stores/useAuthStore');
    const { callCommand } = await import('../../shared/api/callCommand');
    const { LoginScreen } = await import('../../login/LoginScreen');
    fetchMock.mockResolvedValue(new Response(reason, { status: 401 }));
    await expect(callCommand('list_users')).rejects.toThrow(reason);
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(localStorage.getItem('lan_session_token')).toBeNull();

    act(() => root.render(<LoginScreen />));
    expect(banner()).toContain(reason);

    // The next attempt starts without it.
    fetchMock.mockImplementation(async () => new Response(JSON.stringify({ ...ADMIN, session_token: 'new' }), { status: 200 }));
    typePassword('secret1');
    await act(async () => container.querySelector<HTMLFormElement>('form')!.requestSubmit());
    expect(banner()).toBe('');
    // Each case loads the screen afresh, which takes seconds on a busy machine.
  }, 30_000);
});

describe('a call made before signing in', () => {
  // The server's refusal, shown in the page's language; no text on the
  // screen names a command or a key.
  it.each([
    ['en', 'Sign in on this terminal to continue'],
    ['ta', 'தொடர இந்த முனையத்தில் உள்நுழையவும்'],
    ['hi', 'जारी रखने के लिए इस टर्मिनल पर साइन इन करें'],
    ['ar', 'سجّل الدخول على هذه المحطة للمتابعة'],
    ['ml', 'തുടരാൻ ഈ ടെർമിനലിൽ സൈൻ ഇൻ ചെയ്യുക'],
    ['kn', 'ಮುಂದುವರಿಯಲು ಈ ಟರ್ಮಿನಲ್‌ನಲ್ಲಿ ಸೈನ್ ಇನ್ ಮಾಡಿ'],
    ['te', 'కొనసాగడానికి ఈ టెర్మినల్‌లో సైన్ ఇన్ చేయండి'],
    ['mr', 'पुढे जाण्यासाठी या टर्मिनलवर साइन इन करा'],
  ])('in %s the sign-in screen says: %s', async (language, text) => {
    localStorage.setItem('app_language', language);
    const { callCommand } = await import('../../shared/api/callCommand');
    const { LoginScreen } = await import('../../login/LoginScreen');
    fetchMock.mockResolvedValue(new Response('Sign in on this terminal to continue', { status: 401 }));
    await expect(callCommand('get_dashboard_kpis', { period: 'today' })).rejects.toThrow();

    act(() => root.render(<LoginScreen />));
    expect(banner()).toBe(text);
    expect(container.textContent).not.toMatch(/[a-z]+_[a-z_]+/);
  }, 30_000);
});
