import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TitleBar } from '../../app/TitleBar';
import { mountPoint, removeMountPoint } from './mountPoint';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const send = vi.fn();
const listeners: Record<string, () => void> = {};
let root: Root;
let container: HTMLDivElement;

beforeEach(async () => {
  vi.useFakeTimers();
  send.mockReset().mockImplementation(async (message: string) => (message === 'window.is_maximized' ? true : null));
  window.__QS_BRIDGE__ = {
    invoke: vi.fn(),
    send,
    on: (event, listener) => {
      listeners[event] = listener;
      return () => delete listeners[event];
    },
  };
  ({ container, root } = mountPoint());
  await act(async () => root.render(<TitleBar />));
});

afterEach(() => {
  removeMountPoint({ container, root });
  vi.useRealTimers();
  delete window.__QS_BRIDGE__;
});

const button = (title: string) => container.querySelector<HTMLButtonElement>(`button[title="${title}"]`)!;
const closeRequests = () => send.mock.calls.filter(([message]) => message === 'window.close').length;

describe('TitleBar', () => {
  it('shows the restore button for a maximized window', () => {
    expect(button('Restore Down')).not.toBeNull();
  });

  it('sends one close request for two clicks, after the overlay is shown', async () => {
    await act(async () => {
      button('Close').click();
      button('Close').click();
    });
    expect(container.textContent).toContain('Closing Application');
    expect(closeRequests()).toBe(0);
    await act(async () => vi.advanceTimersByTime(50));
    expect(closeRequests()).toBe(1);
  });

  it('drops the overlay when the close only hid the window to the tray', async () => {
    await act(async () => listeners['close-requested']());
    expect(button('Close').disabled).toBe(true);
    await act(async () => listeners['hidden-to-tray']());
    expect(container.textContent).not.toContain('Closing Application');
    expect(button('Close').disabled).toBe(false);
  });
});
