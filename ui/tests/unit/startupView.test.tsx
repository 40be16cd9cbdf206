import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { StartupView } from '../../app/StartupView';
import { mount } from './screenHarness';

afterEach(() => vi.useRealTimers());

const later = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

describe('StartupView', () => {
  it("shows the upgrade's step while the shell brings the database up to date, and stops asking once started", async () => {
    vi.useFakeTimers();
    const answers = [
      { ready: false, done: 0, total: 3 },
      { ready: false, done: 1, total: 3 },
      { ready: true, done: 3, total: 3 },
    ];
    const send = vi.fn(async (message: string) => {
      expect(message).toBe('start.progress');
      return answers.shift();
    });
    const page = await mount(<StartupView />, () => null, send);
    expect(page.text()).toContain("Updating the shop's database: step 1 of 3");
    await later(250);
    expect(page.text()).toContain('step 2 of 3');
    await later(250);
    expect(page.text()).toContain('Starting POS engine');
    expect(page.text()).not.toContain('Updating');
    await later(2000);
    expect(send).toHaveBeenCalledTimes(3);
  });

  it.each([
    ['no shell messages (the test host, a browser)', undefined, 0],
    ['a shell that does not know the question', vi.fn(async () => Promise.reject('Command start.progress not found')), 1],
    ['a start without an upgrade', vi.fn(async () => ({ ready: true, done: 0, total: 0 })), 1],
  ])('shows the plain splash with %s', async (_case, send, asked) => {
    vi.useFakeTimers();
    const page = await mount(<StartupView />, () => null, send);
    await later(1000);
    expect(page.text()).toContain('Starting POS engine');
    if (send) expect(send).toHaveBeenCalledTimes(asked);
  });
});
