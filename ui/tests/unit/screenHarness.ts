import { act, type ReactElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, vi } from 'vitest';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// Charts and virtual lists measure and watch their size; jsdom lays nothing
// out, so every element reads as a 800 x 600 box that never changes.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};
HTMLElement.prototype.getBoundingClientRect = () => DOMRect.fromRect({ x: 0, y: 0, width: 800, height: 600 });
// The charts still read their container as empty and say so on every render.
const warn = console.warn.bind(console);
console.warn = (...args: unknown[]) => {
  if (typeof args[0] === 'string' && args[0].startsWith('The width(')) return;
  warn(...args);
};

export type Handler = (cmd: string, args: Record<string, unknown>) => unknown;

// Every screen a test mounts is unmounted after the test, so the next one
// starts on an empty page with no bridge.
const mounted = new Set<() => void>();
afterEach(() => {
  for (const unmount of [...mounted]) unmount();
});

/** A screen mounted on a stand-in bridge whose answers `handler` gives; `send`, when given, answers the shell's own messages. */
export async function mount(element: ReactElement, handler: Handler, send?: (message: string) => Promise<unknown>) {
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown>) => handler(cmd, args));
  window.__QS_BRIDGE__ = send ? { invoke, send } : { invoke };
  const container = document.createElement('div');
  document.body.append(container);
  const root: Root = createRoot(container);
  // Safe to call more than once: a test may unmount before the cleanup does.
  const unmount = () => {
    if (!mounted.delete(unmount)) return;
    act(() => root.unmount());
    container.remove();
    delete window.__QS_BRIDGE__;
  };
  mounted.add(unmount);
  await act(async () => root.render(element));
  return {
    container,
    invoke,
    calls: (cmd: string) => invoke.mock.calls.filter(([c]) => c === cmd).map(([, args]) => args),
    text: () => container.textContent ?? '',
    click: async (selector: string) => act(async () => container.querySelector<HTMLElement>(selector)!.click()),
    clickText: async (text: string) =>
      act(async () =>
        [...container.querySelectorAll<HTMLElement>('button')].find((b) => b.textContent?.trim() === text)!.click(),
      ),
    type: async (selector: string, value: string) =>
      act(async () => {
        const input = container.querySelector<HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement>(selector)!;
        const proto = Object.getPrototypeOf(input);
        Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(input, value);
        input.dispatchEvent(new Event(input instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
      }),
    /** A key pressed where the focus is (the page's body when nothing has it). */
    press: async (key: string, init: KeyboardEventInit = {}) =>
      act(async () => {
        (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, ...init }));
      }),
    settle: async () => act(async () => {}),
    unmount,
  };
}
