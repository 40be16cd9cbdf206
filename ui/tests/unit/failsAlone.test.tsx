import { act, createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../../app/App';
import { PosTerminal } from '../../pos/PosTerminal';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { useNavigationStore } from '../../shared/stores/useNavigationStore';
import { INIT } from './posFixtures';
import { mount } from './screenHarness';

// What fails while drawing: a screen by its id, the terminal's service picker.
const broken = vi.hoisted(() => ({ screens: new Set<string>(), picker: false }));

vi.mock('../../reports/ReportsScreen', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../reports/ReportsScreen')>();
  return {
    ReportsScreen: () => {
      if (broken.screens.has('reports')) throw new TypeError('e.reduce is not a function');
      return createElement(real.ReportsScreen);
    },
  };
});
vi.mock('../../dashboard/DashboardScreen', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../dashboard/DashboardScreen')>();
  return {
    DashboardScreen: () => {
      if (broken.screens.has('dashboard')) throw new Error('the dashboard broke');
      return createElement(real.DashboardScreen);
    },
  };
});
vi.mock('../../pos/ServicePicker', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../pos/ServicePicker')>();
  return {
    ServicePicker: (props: Parameters<typeof real.ServicePicker>[0]) => {
      if (broken.picker) throw new Error('the picker broke');
      return createElement(real.ServicePicker, props);
    },
  };
});

function answer(cmd: string): unknown {
  switch (cmd) {
    case 'is_first_run':
      return false;
    case 'get_settings':
      return {};
    case 'get_network_server_failure':
      return null;
    case 'get_pos_init_data':
      return INIT;
    case 'get_tracking_base_url':
      return '';
    default:
      return [];
  }
}

/** Waits for the lazily loaded screen code and the answers it asks for. */
async function settled(until: () => boolean) {
  const end = Date.now() + 120_000;
  while (!until() && Date.now() < end) await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
  expect(until()).toBe(true);
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useAuthStore.setState({
    user: { id: 1, username: 'admin', role: 'ADMIN', name: 'Asha', phone: null },
    isAuthenticated: true,
    isFirstRun: false,
    hydrated: true,
  });
});

afterEach(() => {
  broken.screens.clear();
  broken.picker = false;
  vi.restoreAllMocks();
});

describe('a screen that fails while drawing', () => {
  it('shows its error in its place; the frame, the sidebar and the other screens go on', async () => {
    broken.screens.add('reports');
    useNavigationStore.getState().setScreen('reports');
    const screen = await mount(<App />, answer);
    const failed = () => screen.container.querySelector('[data-testid="screen-error"]');
    await settled(() => failed() !== null);
    expect(failed()!.textContent).toContain('e.reduce is not a function');
    expect(screen.container.querySelector('[data-testid="sidebar"]')).not.toBeNull();
    expect(screen.text()).not.toContain('Application Error');

    // Another screen from the sidebar: the terminal takes an item into its cart.
    await screen.click('aside [data-screen="pos"]');
    await settled(() => screen.container.querySelector('[data-testid="pos-item"]') !== null);
    expect(failed()).toBeNull();
    await screen.click('[data-testid="pos-item"]');
    await screen.clickText('Save');
    expect(screen.container.querySelectorAll('[data-testid="cart-line"]')).toHaveLength(1);

    // Back on the failed screen, once mended, "Open Again" draws it.
    await screen.click('aside [data-screen="reports"]');
    await settled(() => failed() !== null);
    broken.screens.delete('reports');
    await screen.clickText('Open Again');
    expect(failed()).toBeNull();
    expect(screen.container.querySelector('[data-testid="reports-screen"]')).not.toBeNull();
  }, 20000);

  it.each([
    ['reports', 'Back to Dashboard', 'dashboard'],
    ['dashboard', null, 'dashboard'],
  ])('on %s offers the way back %s', async (id, back, after) => {
    broken.screens.add(id);
    useNavigationStore.getState().setScreen(id);
    const screen = await mount(<App />, answer);
    await settled(() => screen.container.querySelector('[data-testid="screen-error"]') !== null);
    const buttons = [...screen.container.querySelectorAll('[data-testid="screen-error"] button')].map((b) => b.textContent);
    expect(buttons).toEqual(back ? ['Open Again', back] : ['Open Again']);
    if (back) await screen.clickText(back);
    expect(useNavigationStore.getState().activeScreen).toBe(after);
  }, 20000);
});

describe('a terminal dialog that fails while drawing', () => {
  it('shows its error in a window of its own and keeps the cart', async () => {
    const screen = await mount(<PosTerminal walkinId={1} onCancel={() => {}} onOrderSaved={() => {}} />, answer);
    await screen.click('[data-testid="pos-item"]');
    await screen.clickText('Save');
    broken.picker = true;
    await screen.click('[data-testid="pos-item"]');
    const failed = screen.container.querySelector('[role="dialog"][data-testid="dialog-error"]');
    expect(failed?.textContent).toContain('the picker broke');
    await screen.clickText('Close');
    expect(screen.container.querySelector('[data-testid="dialog-error"]')).toBeNull();
    expect(screen.container.querySelectorAll('[data-testid="cart-line"]')).toHaveLength(1);
  });
});
