import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BUSY_TRIES_AGAIN,
  callCommand,
  callOnThisTerminal,
  NOT_IN_SHELL_TEXT,
  SERVER_IP_MISSING_TEXT,
  signOutOfServer,
} from '../../shared/api/callCommand';
import { onSessionEnded, SESSION_TOKEN_KEY } from '../../shared/api/serverSession';

const invoke = vi.fn();
const fetchMock = vi.fn();

function answer(status: number, body: string): Response {
  return new Response(body, { status });
}

function sentBody(call = 0): unknown {
  return JSON.parse(fetchMock.mock.calls[call][1].body);
}

beforeEach(() => {
  localStorage.clear();
  invoke.mockReset().mockResolvedValue('local');
  fetchMock.mockReset().mockResolvedValue(answer(200, '"remote"'));
  window.__QS_BRIDGE__ = { invoke };
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  delete window.__QS_BRIDGE__;
  vi.unstubAllGlobals();
});

function clientMode(ip = '10.1.2.3', port?: string) {
  localStorage.setItem('local_network_mode', 'CLIENT');
  localStorage.setItem('local_server_ip', ip);
  if (port !== undefined) localStorage.setItem('local_server_port', port);
}

describe('local route', () => {
  it.each([[null], ['client'], ['SERVER'], ['STANDALONE']])('mode %j runs on the bridge', async (mode) => {
    if (mode) localStorage.setItem('local_network_mode', mode);
    // Raw arguments, past the map's types: the route passes them unchanged.
    await expect(callCommand('list_users', { a: 1 } as never)).resolves.toBe('local');
    expect(invoke).toHaveBeenCalledWith('list_users', { a: 1 });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('passes the bridge rejection text unchanged and sends {} without args', async () => {
    invoke.mockRejectedValue('Invalid username or password');
    await expect((callCommand as (cmd: string) => Promise<unknown>)('login')).rejects.toBe('Invalid username or password');
    expect(invoke).toHaveBeenCalledWith('login', {});
  });

  it('rejects outside the shell', async () => {
    delete window.__QS_BRIDGE__;
    await expect(callCommand('get_app_version')).rejects.toBe(NOT_IN_SHELL_TEXT);
  });
});

describe('client route', () => {
  it.each([
    'get_app_version',
    'is_first_run',
    'start_network_server',
    'stop_network_server',
    'get_network_server_status',
    'minimize_app_window',
    'toggle_maximize_app_window',
    'close_app_window',
  ] as const)(
    '%s stays on this terminal',
    async (cmd) => {
      clientMode('');
      await expect(callCommand(cmd)).resolves.toBe('local');
      expect(fetchMock).not.toHaveBeenCalled();
    },
  );

  it('forwards other commands to the server, default port 7890', async () => {
    clientMode();
    await expect(callCommand('login', { username: 'a', password: 'b' })).resolves.toBe('remote');
    expect(fetchMock.mock.calls[0][0]).toBe('http://10.1.2.3:7890/api/v1/invoke');
    expect(fetchMock.mock.calls[0][1].method).toBe('POST');
    expect(fetchMock.mock.calls[0][1].headers).toEqual({ 'Content-Type': 'application/json' });
    expect(sentBody()).toEqual({ cmd: 'login', args: { username: 'a', password: 'b' } });
    expect(invoke).not.toHaveBeenCalled();
  });

  it('sends cmd alone without args, to the stored port', async () => {
    clientMode('shop-server', '8000');
    await callCommand('list_users');
    expect(fetchMock.mock.calls[0][0]).toBe('http://shop-server:8000/api/v1/invoke');
    expect(sentBody()).toEqual({ cmd: 'list_users' });
  });

  it.each([
    [400, 'Invalid username or password', 'Error: Invalid username or password'],
    [500, '', 'Error: Server returned status 500'],
  ])('status %i rejects with the body or the status text', async (status, body, shown) => {
    clientMode();
    fetchMock.mockResolvedValue(answer(status, body));
    const error = await callCommand('login', {} as never).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(String(error)).toBe(shown);
  });

  it('a busy answer is sent again after its Retry-After, then answered', async () => {
    clientMode();
    vi.useFakeTimers();
    try {
      const busy = () => new Response('The server is busy sending other large answers; try again in a moment', { status: 503, headers: { 'Retry-After': '2' } });
      fetchMock.mockResolvedValueOnce(busy()).mockResolvedValueOnce(busy()).mockResolvedValueOnce(answer(200, '[1]'));
      const listed = callCommand('list_expenses', {} as never);
      await vi.advanceTimersByTimeAsync(1999);
      expect(fetchMock).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(2001);
      await expect(listed).resolves.toEqual([1]);
      expect(fetchMock).toHaveBeenCalledTimes(3);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a call still busy after its tries rejects with the busy sentence, never an empty answer', async () => {
    clientMode();
    vi.useFakeTimers();
    try {
      const text = 'The server is busy sending other large answers; try again in a moment';
      fetchMock.mockImplementation(async () => new Response(text, { status: 503, headers: { 'Retry-After': '2' } }));
      const listed = callCommand('list_expenses', {} as never).catch((e: unknown) => e);
      await vi.advanceTimersByTimeAsync(10_000);
      const error = await listed;
      expect(error).toBeInstanceOf(Error);
      expect((error as Error).message).toBe(text);
      expect(fetchMock).toHaveBeenCalledTimes(BUSY_TRIES_AGAIN + 1);
    } finally {
      vi.useRealTimers();
    }
  });

  it('refuses to send without a server address', async () => {
    clientMode('');
    await expect(callCommand('list_users')).rejects.toThrow(SERVER_IP_MISSING_TEXT);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('get_settings never rejects and takes the network keys from browser storage', async () => {
    clientMode('');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(callCommand('get_settings')).resolves.toEqual({
      local_network_mode: 'CLIENT',
      local_server_ip: '',
      local_server_port: '7890',
    });
    clientMode();
    fetchMock.mockResolvedValue(
      answer(200, JSON.stringify({ company_name: 'Shop', local_network_mode: 'SERVER', local_server_ip: 'x' })),
    );
    await expect(callCommand('get_settings')).resolves.toEqual({
      company_name: 'Shop',
      local_network_mode: 'CLIENT',
      local_server_ip: '10.1.2.3',
      local_server_port: '7890',
    });
  });

  it('update_setting of a network key writes browser storage only', async () => {
    clientMode();
    await expect(callCommand('update_setting', { key: 'local_server_port', value: '9000' })).resolves.toEqual({});
    expect(localStorage.getItem('local_server_port')).toBe('9000');
    expect(fetchMock).not.toHaveBeenCalled();
    await callCommand('update_setting', { key: 'tax_rate', value: '500' });
    expect(sentBody()).toEqual({ cmd: 'update_setting', args: { key: 'tax_rate', value: '500' } });
  });

  it('update_settings splits network keys from the rest', async () => {
    clientMode();
    await expect(
      callCommand('update_settings', { settings: { local_server_ip: '10.9.9.9', local_network_mode: 'CLIENT' } }),
    ).resolves.toEqual({});
    expect(fetchMock).not.toHaveBeenCalled();
    expect(localStorage.getItem('local_server_ip')).toBe('10.9.9.9');
    await callCommand('update_settings', { settings: { local_server_port: '7000', tax_rate: '500' } });
    expect(sentBody()).toEqual({ cmd: 'update_settings', args: { settings: { tax_rate: '500' } } });
    expect(fetchMock.mock.calls[0][0]).toBe('http://10.9.9.9:7000/api/v1/invoke');
  });

  it('a network failure rejects with the browser error', async () => {
    clientMode();
    fetchMock.mockRejectedValue(new TypeError('Failed to fetch'));
    await expect(callCommand('list_users')).rejects.toThrow('Failed to fetch');
  });
});

describe('session with the server terminal', () => {
  const ACCOUNT = { id: 2, name: 'Casey', phone: null, role: 'CASHIER', username: 'casey' };

  it('keeps the token of a forwarded login and sends it on later calls', async () => {
    clientMode();
    fetchMock.mockResolvedValueOnce(answer(200, JSON.stringify({ ...ACCOUNT, session_token: 'tok-1' })));
    await expect(callCommand('login', { username: 'casey', password: 'pw' })).resolves.toEqual(ACCOUNT);
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBe('tok-1');
    await callCommand('list_users');
    expect(fetchMock.mock.calls[1][1].headers).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer tok-1' });
  });

  it('a 401 answer drops the token and ends the session', async () => {
    clientMode();
    localStorage.setItem(SESSION_TOKEN_KEY, 'stale');
    const ended = vi.fn();
    const unsubscribe = onSessionEnded(ended);
    fetchMock.mockResolvedValue(answer(401, 'Sign in on this terminal to continue'));
    await expect(callCommand('list_users')).rejects.toThrow('Sign in on this terminal to continue');
    expect(ended).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBeNull();
    unsubscribe();
  });

  it('signing out tells the server and forgets the token', async () => {
    clientMode();
    localStorage.setItem(SESSION_TOKEN_KEY, 'tok-2');
    fetchMock.mockResolvedValue(answer(200, 'null'));
    await signOutOfServer();
    expect(sentBody()).toEqual({ cmd: 'logout' });
    expect(fetchMock.mock.calls[0][1].headers.Authorization).toBe('Bearer tok-2');
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBeNull();
    // Without a session nothing is sent.
    await signOutOfServer();
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it('a local login keeps no token', async () => {
    invoke.mockResolvedValue({ ...ACCOUNT });
    await expect(callCommand('login', { username: 'casey', password: 'pw' })).resolves.toEqual(ACCOUNT);
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBeNull();
  });

  it('callOnThisTerminal stays local in client mode', async () => {
    clientMode();
    await expect(callOnThisTerminal('update_settings', { settings: {} })).resolves.toBe('local');
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
