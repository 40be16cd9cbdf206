import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import { narrowItems, SCREENS, screenAllowed, screenForKey, sidebarGroups, type ScreenEntry } from '../../app/screens';
import { ScreenSwitch } from '../../app/ScreenSwitch';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ids = (entries: ScreenEntry[]) => entries.map((s) => s.id);

describe('screen registry', () => {
  it('gives the sidebar its groups and items in order', () => {
    expect(sidebarGroups('ADMIN').map((g) => [g.id, ids(g.items)])).toEqual([
      ['workspace', ['dashboard', 'pos', 'orders', 'payments', 'outstanding']],
      ['logistics', ['today_schedule', 'all_schedules']],
      ['registers', ['customers', 'pricing']],
      ['finance', ['expenses', 'reports']],
      ['system', ['settings', 'about']],
    ]);
  });

  it('gives the narrow bar and its menu their screens in position order, with their own icons', () => {
    expect(ids(narrowItems('bar', 'ADMIN'))).toEqual(['pos', 'orders', 'logistics', 'customers']);
    expect(ids(narrowItems('menu', 'ADMIN'))).toEqual([
      'dashboard',
      'payments',
      'outstanding',
      'pricing',
      'expenses',
      'reports',
      'all_schedules',
      'settings',
      'about',
    ]);
    const pos = SCREENS.find((s) => s.id === 'pos')!;
    expect(narrowItems('bar', 'ADMIN')[0].icon).toBe(pos.narrow!.icon);
  });

  it('maps F1–F4 to the four busiest screens', () => {
    expect(['F1', 'F2', 'F3', 'F4', 'F5'].map((k) => screenForKey(k, 'CASHIER')?.id)).toEqual([
      'pos',
      'orders',
      'customers',
      'payments',
      undefined,
    ]);
  });

  it('has unique ids, keys and narrow positions', () => {
    const unique = (values: unknown[]) => new Set(values).size === values.length;
    expect(unique(SCREENS.map((s) => s.id))).toBe(true);
    expect(unique(SCREENS.filter((s) => s.key).map((s) => s.key))).toBe(true);
    expect(unique(SCREENS.filter((s) => s.narrow).map((s) => `${s.narrow!.place}${s.narrow!.position}`))).toBe(true);
  });

  it('gates a screen by role', () => {
    const gated: ScreenEntry = { ...SCREENS[0], roles: ['ADMIN'] };
    expect(screenAllowed(gated, 'ADMIN')).toBe(true);
    expect(screenAllowed(gated, 'CASHIER')).toBe(false);
    expect(screenAllowed(gated, undefined)).toBe(false);
    expect(screenAllowed(SCREENS[0], undefined)).toBe(true);
  });

  it('shows nothing for an unknown id', () => {
    const container = document.createElement('div');
    const root = createRoot(container);
    act(() => root.render(<ScreenSwitch screen="nope" />));
    expect(container.innerHTML).toBe('');
    act(() => root.unmount());
  });
});
