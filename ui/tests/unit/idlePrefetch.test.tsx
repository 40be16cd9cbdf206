import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SCREENS, type ScreenEntry } from '../../app/screens';
import { PREFETCH_DELAY_MS, useIdlePrefetch } from '../../app/useIdlePrefetch';
import { catalogueOnItsWay } from '../../catalogue/keptCatalogue';
import { useAuthStore } from '../../shared/stores/useAuthStore';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const signIn = (id: number, role = 'ADMIN') => act(() => useAuthStore.setState({ user: { id, username: 'a', role, name: 'A', phone: null }, isAuthenticated: true }));
const signOut = () => act(() => useAuthStore.setState({ user: null, isAuthenticated: false }));
const wait = (ms: number) => act(async () => vi.advanceTimersByTime(ms));

let root: Root;
function Frame({ screens }: { screens?: readonly ScreenEntry[] }) {
  useIdlePrefetch(screens);
  return null;
}
const render = (screens?: readonly ScreenEntry[]) => act(() => root.render(<Frame screens={screens} />));

beforeEach(() => {
  vi.useFakeTimers();
  signOut();
  root = createRoot(document.createElement('div'));
});
afterEach(() => {
  act(() => root.unmount());
  vi.useRealTimers();
  delete window.__QS_BRIDGE__;
});

describe('prefetch after sign-in', () => {
  const open = vi.fn();
  const ownersOnly = vi.fn();
  const screens: ScreenEntry[] = [
    { ...SCREENS[0], id: 'open', prefetch: open },
    { ...SCREENS[0], id: 'owners', roles: ['MANAGER'], prefetch: ownersOnly },
  ];
  beforeEach(() => {
    open.mockReset();
    ownersOnly.mockReset();
  });

  it('runs, after its delay, the prefetch of the screens the user may open only', async () => {
    render(screens);
    await wait(PREFETCH_DELAY_MS * 3);
    expect(open).not.toHaveBeenCalled();
    signIn(1, 'CASHIER');
    await wait(PREFETCH_DELAY_MS - 1);
    expect(open).not.toHaveBeenCalled();
    await wait(PREFETCH_DELAY_MS * 2);
    expect(open).toHaveBeenCalledTimes(1);
    expect(ownersOnly).not.toHaveBeenCalled();
  });

  it('is called off by a sign-out or change of user before it runs, and starts over for the next user', async () => {
    render(screens);
    signIn(1);
    await wait(PREFETCH_DELAY_MS / 2);
    signOut();
    await wait(PREFETCH_DELAY_MS * 3);
    expect(open).not.toHaveBeenCalled();
    signIn(2);
    await wait(PREFETCH_DELAY_MS / 2);
    signIn(3, 'MANAGER');
    await wait(PREFETCH_DELAY_MS / 2);
    expect(open).not.toHaveBeenCalled();
    await wait(PREFETCH_DELAY_MS * 2);
    expect(open).toHaveBeenCalledTimes(1);
    expect(ownersOnly).toHaveBeenCalledTimes(1);
  });

  it('loads the catalogue ahead of Services & Rates', async () => {
    const invoke = vi.fn(async (_cmd: string) => new Promise(() => {}));
    window.__QS_BRIDGE__ = { invoke };
    render();
    signIn(4);
    await wait(PREFETCH_DELAY_MS * 3);
    await vi.dynamicImportSettled();
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual(['get_items', 'get_categories', 'get_services']);
    expect(catalogueOnItsWay()).not.toBeNull();
  });
});
