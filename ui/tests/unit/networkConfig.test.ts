import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  SERVER_UNREACHABLE_TEXT,
  roleOf,
  saveNetworkConfig,
  serverPortNumber,
  testServerConnection,
} from '../../settings/networkConfig';

const invoke = vi.fn();
const fetchMock = vi.fn();

const ping = (body: unknown, status = 200) => new Response(typeof body === 'string' ? body : JSON.stringify(body), { status });
const SUDVANCE = { status: 'online', app: 'sudvance', version: '1.2.0', server_time: 'now' };
const storage = () => ['local_network_mode', 'local_server_ip', 'local_server_port'].map((k) => localStorage.getItem(k));

beforeEach(() => {
  localStorage.clear();
  invoke.mockReset().mockResolvedValue(null);
  fetchMock.mockReset().mockResolvedValue(ping(SUDVANCE));
  window.__QS_BRIDGE__ = { invoke };
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  delete window.__QS_BRIDGE__;
  vi.unstubAllGlobals();
});

describe('network tab rules', () => {
  it.each([
    ['', 7890],
    ['0', 7890],
    ['abc', 7890],
    ['8080', 8080],
    [' +8080x', 8080],
    ['70000', 70000],
    ['-5', -5],
  ])('port text %j starts or saves port %i', (text, port) => {
    expect(serverPortNumber(text)).toBe(port);
  });

  it.each([[undefined], [''], ['OFF'], ['server']])('stored role %j reads as STANDALONE', (stored) => {
    expect(roleOf(stored)).toBe('STANDALONE');
  });

  it('the connection test asks the ping route and wants a Sudvance answer', async () => {
    await expect(testServerConnection('10.0.0.5', '7890')).resolves.toBe(true);
    expect(fetchMock).toHaveBeenCalledWith('http://10.0.0.5:7890/api/v1/ping');
    for (const failing of [ping({ ...SUDVANCE, app: 'other' }), ping(SUDVANCE, 500), ping('not json')]) {
      fetchMock.mockResolvedValueOnce(failing);
      await expect(testServerConnection('10.0.0.5', '7890')).resolves.toBe(false);
    }
    fetchMock.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    await expect(testServerConnection('bad host', '7890')).resolves.toBe(false);
  });
});

describe('saving the network configuration', () => {
  it('SERVER saves, starts on the port and mirrors browser storage', async () => {
    await expect(saveNetworkConfig('SERVER', '', '8080')).resolves.toEqual({
      local_network_mode: 'SERVER',
      local_server_ip: '',
      local_server_port: '8080',
    });
    expect(invoke.mock.calls).toEqual([
      ['update_settings', { settings: { local_network_mode: 'SERVER', local_server_ip: '', local_server_port: '8080' } }],
      ['start_network_server', { port: 8080 }],
    ]);
    expect(storage()).toEqual(['SERVER', '', '8080']);
  });

  it('CLIENT with an unreachable server saves nothing', async () => {
    fetchMock.mockRejectedValue(new TypeError('Failed to fetch'));
    await expect(saveNetworkConfig('CLIENT', '10.0.0.9', '7890')).rejects.toBe(SERVER_UNREACHABLE_TEXT);
    expect(invoke).not.toHaveBeenCalled();
    expect(storage()).toEqual([null, null, null]);
  });

  it('a refused port leaves browser storage as it was', async () => {
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'start_network_server') throw 'invalid args `port` for command `start_network_server`: invalid value: integer `70000`, expected u16';
      return null;
    });
    await expect(saveNetworkConfig('SERVER', '', '70000')).rejects.toContain('expected u16');
    expect(storage()).toEqual([null, null, null]);
  });

  it('a port that cannot be bound says the settings were saved and the server did not start', async () => {
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'start_network_server') throw 'Cannot listen on 0.0.0.0:7890: Address already in use';
      return null;
    });
    await expect(saveNetworkConfig('SERVER', '', '7890')).rejects.toBe(
      'The network configuration was saved, but the local server could not start: Cannot listen on 0.0.0.0:7890: Address already in use',
    );
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual(['update_settings', 'start_network_server']);
  });

  it('a client terminal that becomes the server also writes its own database', async () => {
    localStorage.setItem('local_network_mode', 'CLIENT');
    localStorage.setItem('local_server_ip', '10.0.0.5');
    await saveNetworkConfig('SERVER', '10.0.0.5', '7890');
    const values = { local_network_mode: 'SERVER', local_server_ip: '10.0.0.5', local_server_port: '7890' };
    // The first update_settings only reaches browser storage in client mode;
    // the second runs on this terminal.
    expect(fetchMock).not.toHaveBeenCalled();
    expect(invoke.mock.calls).toEqual([
      ['update_settings', { settings: values }],
      ['start_network_server', { port: 7890 }],
    ]);
    expect(storage()).toEqual(['SERVER', '10.0.0.5', '7890']);
  });

  it('STANDALONE stops the server of this terminal', async () => {
    await saveNetworkConfig('STANDALONE', '', '7890');
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual(['update_settings', 'stop_network_server']);
  });
});
