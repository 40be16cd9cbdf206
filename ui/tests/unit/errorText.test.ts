import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { callCommand } from '../../shared/api/callCommand';
import { errorText } from '../../shared/api/errorText';

const invoke = vi.fn();

beforeEach(() => {
  localStorage.clear();
  window.__QS_BRIDGE__ = { invoke };
});

afterEach(() => {
  delete window.__QS_BRIDGE__;
  vi.unstubAllGlobals();
});

async function shownText(call: Promise<unknown>): Promise<string> {
  try {
    await call;
  } catch (error) {
    return errorText(error);
  }
  throw new Error('the call did not fail');
}

describe('errorText', () => {
  it('shows a refusal on this terminal as the command wrote it', async () => {
    invoke.mockRejectedValue('Query returned no rows');
    await expect(shownText(callCommand('get_customer_details', { customerId: 9 }))).resolves.toBe('Query returned no rows');
  });

  it.each([
    ['the server refuses', new Response('Unauthorized', { status: 401 }), 'Error: Unauthorized'],
    ['the server answers an empty failure', new Response('', { status: 500 }), 'Error: Server returned status 500'],
  ])('on a client terminal, when %s, starts with "Error: "', async (_case, response, expected) => {
    localStorage.setItem('local_network_mode', 'CLIENT');
    localStorage.setItem('local_server_ip', '10.1.2.3');
    vi.stubGlobal('fetch', vi.fn().mockResolvedValue(response));
    await expect(shownText(callCommand('get_customer_details', { customerId: 9 }))).resolves.toBe(expected);
  });
});
