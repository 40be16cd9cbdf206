import { describe, expect, it } from 'vitest';
import { ServerFailureNotice } from '../../app/ServerFailureNotice';
import { mount } from './screenHarness';

const answering = (failure: () => unknown) => (cmd: string) => (cmd === 'get_network_server_failure' ? failure() : null);

describe('ServerFailureNotice', () => {
  it('shows why the server did not start at launch until it is dismissed', async () => {
    const taken = 'Cannot listen on 0.0.0.0:7890: Address already in use';
    const page = await mount(<ServerFailureNotice />, answering(() => taken));
    expect(page.calls('get_network_server_failure')).toHaveLength(1);
    expect(page.container.querySelector('[role="alert"]')?.textContent).toBe(taken);
    await page.click('[aria-label="Dismiss"]');
    expect(page.container.querySelector('[role="alert"]')).toBeNull();
  });

  it.each([
    ['no failure', () => null],
    ['an unanswered question', () => Promise.reject(new Error('no bridge'))],
  ])('shows nothing on %s', async (_case, failure) => {
    const page = await mount(<ServerFailureNotice />, answering(failure));
    expect(page.container.innerHTML).toBe('');
  });
});
