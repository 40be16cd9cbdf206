import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { callCommand } from '../../shared/api/callCommand';
import { errorText, refusalText } from '../../shared/api/errorText';
import { csvReadFailure, csvTextAdvice, NOT_UTF8_ADVICE } from '../../shared/helpers/csvFileAdvice';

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

describe('refusalText', () => {
  const SENTENCE = 'This order cannot be cancelled.';
  it.each([
    ['a cashier cancelling a paid order', 'Query is not read-only', 'This order cannot be cancelled. (Query is not read-only)'],
    ['a taken name', 'UNIQUE constraint failed: expense_categories.name', 'This order cannot be cancelled. (UNIQUE constraint failed: expense_categories.name)'],
    ['the same on a client terminal', new Error('Query is not read-only'), 'This order cannot be cancelled. (Error: Query is not read-only)'],
    ['a refusal in words', 'Access Denied: Only Administrators are allowed to void payments', 'Access Denied: Only Administrators are allowed to void payments'],
  ])('%s', (_case, error, shown) => {
    expect(refusalText(error, SENTENCE)).toBe(shown);
  });
});

describe('CSV file advice', () => {
  it.each([
    ['commas', 'Name,Mobile\nA,+971', null],
    ['semicolons', 'Name;Mobile\r\nA;+971', 'semicolons'],
    ['tabs', 'Name\tMobile\nA\t+971', 'tabs'],
    ['a comma header with semicolons in a cell', 'Name,Notes\nA,x;y', null],
    ['characters lost to another encoding', 'Name,Mobile\nJos\uFFFD,+971', 'UTF-8'],
  ])('%s', (_case, csv, mention) => {
    const advice = csvTextAdvice(csv);
    if (mention === null) expect(advice).toBeNull();
    else expect(advice).toContain(mention);
  });

  it('says what to do when a file is not UTF-8, and passes other failures on', () => {
    expect(csvReadFailure('stream did not contain valid UTF-8')).toBe(`${NOT_UTF8_ADVICE} (stream did not contain valid UTF-8)`);
    expect(csvReadFailure('No such file')).toBe('No such file');
  });
});
