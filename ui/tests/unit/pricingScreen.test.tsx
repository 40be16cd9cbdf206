import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { prefetchCatalogue } from '../../catalogue/keptCatalogue';
import { filterItems } from '../../catalogue/pricingLogic';
import { PricingScreen, RELOAD_AFTER_TYPING_MS } from '../../catalogue/PricingScreen';
import type { CatalogItem } from '../../shared/api/records';
import { exportCsv, exportListCsv, programWritesExports } from '../../shared/helpers/exportCsv';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { catalogItem } from './catalogueFixtures';
import { mount } from './screenHarness';

// Counts the screen's filtering: a reload that changed nothing must not filter and draw the list again.
vi.mock('../../catalogue/pricingLogic', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../catalogue/pricingLogic')>();
  return { ...actual, filterItems: vi.fn(actual.filterItems) };
});

vi.mock('../../shared/helpers/exportCsv', () => ({ exportCsv: vi.fn(), exportListCsv: vi.fn(), programWritesExports: vi.fn(() => false) }));

const item = (id: number, name: string) => catalogItem(id, name);

const signIn = (id: number) => useAuthStore.setState({ user: { id, username: 'a', role: 'ADMIN', name: 'A', phone: null }, isAuthenticated: true });

/** Answers of get_items, one call after another, given when the test says. */
function itemAnswers() {
  const answers: ((items: CatalogItem[]) => void)[] = [];
  const handler = (cmd: string) => (cmd === 'get_items' ? new Promise<CatalogItem[]>((resolve) => answers.push(resolve)) : []);
  return { answers, handler };
}

/** The screen on a bridge whose get_items answers when the test says. */
async function openScreen(answers = itemAnswers()) {
  const screen = await mount(<PricingScreen />, answers.handler);
  const names = () => [...screen.container.querySelectorAll('[data-testid="pricing-card"] p.font-semibold')].map((p) => p.textContent);
  const answerItems = async (list: CatalogItem[]) => {
    answers.answers.at(-1)!(list);
    await screen.settle();
  };
  const itemCalls = () => screen.calls('get_items').length;
  const wait = async (ms: number) => act(async () => vi.advanceTimersByTime(ms));
  return { screen, names, answerItems, itemCalls, wait };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('Services & Rates', () => {
  it('in the window, has the program write the price list to the chosen file', async () => {
    signIn(1);
    vi.mocked(programWritesExports).mockReturnValue(true);
    const { screen, answerItems } = await openScreen();
    await answerItems([item(1, 'Shirt')]);
    await screen.click('[title="Export CSV"]');
    const [fileName, write] = vi.mocked(exportListCsv).mock.calls[0];
    expect(fileName).toBe('pricing_export.csv');
    await write('/home/shop/p.csv');
    expect(screen.calls('export_pricing_csv')).toEqual([{ path: '/home/shop/p.csv' }]);
    expect(exportCsv).not.toHaveBeenCalled();
    vi.mocked(programWritesExports).mockReturnValue(false);
    screen.unmount();
  });

  it('opens again on the lists it last showed and asks them anew behind, never on another sign-in’s', async () => {
    signIn(1);
    const first = await openScreen();
    expect(first.screen.text()).toContain('Refreshing pricing list...');
    await first.answerItems([item(1, 'Shirt')]);
    expect(first.names()).toEqual(['Shirt']);
    first.screen.unmount();

    const again = await openScreen();
    expect(again.names()).toEqual(['Shirt']);
    expect(again.screen.container.querySelector('[aria-label="Refreshing pricing list..."]')).not.toBeNull();
    await again.wait(RELOAD_AFTER_TYPING_MS);
    expect(again.itemCalls()).toBe(1);
    await again.answerItems([item(1, 'Shirt'), item(2, 'Towel')]);
    expect(again.names()).toEqual(['Shirt', 'Towel']);
    expect(again.screen.container.querySelector('[aria-label="Refreshing pricing list..."]')).toBeNull();
    again.screen.unmount();

    signIn(2);
    const other = await openScreen();
    expect(other.names()).toEqual([]);
    expect(other.screen.text()).toContain('Refreshing pricing list...');
    expect(other.itemCalls()).toBe(1);
  });

  it('asks kept lists anew only once typing rests, and leaves the list alone when nothing changed', async () => {
    signIn(3);
    const first = await openScreen();
    await first.answerItems([item(1, 'Shirt'), item(2, 'Towel')]);
    first.screen.unmount();

    const again = await openScreen();
    for (const text of ['t', 'to', 'tow']) {
      await again.wait(RELOAD_AFTER_TYPING_MS - 100);
      await again.screen.type('input[type="search"]', text);
    }
    await again.screen.settle();
    expect(again.names()).toEqual(['Towel']);
    expect(again.itemCalls()).toBe(0);
    await again.wait(RELOAD_AFTER_TYPING_MS);
    expect(again.itemCalls()).toBe(1);

    const filtered = vi.mocked(filterItems).mock.calls.length;
    await again.answerItems([item(1, 'Shirt'), item(2, 'Towel')]);
    expect(vi.mocked(filterItems).mock.calls.length).toBe(filtered);
    expect(again.names()).toEqual(['Towel']);
  });

  it('never draws a search that leaves a hundred cards or more whole', async () => {
    signIn(5);
    const screen = await openScreen();
    await screen.answerItems(Array.from({ length: 3000 }, (_, i) => item(i + 1, i % 20 === 0 ? `Towel ${i}` : `Shirt ${i}`)));
    await screen.screen.type('input[type="search"]', 'towel');
    await screen.screen.settle();
    expect(screen.screen.text()).toContain('Showing 150 of 3000');
    // jsdom lays nothing out, so a virtual list draws no card here; drawn whole, it would draw all 150.
    expect(screen.names().length).toBeLessThan(50);
  });

  it('chosen while the prefetch is on its way, waits for that load instead of asking again', async () => {
    signIn(4);
    const answers = itemAnswers();
    window.__QS_BRIDGE__ = { invoke: vi.fn(async (cmd: string) => answers.handler(cmd)) };
    prefetchCatalogue();
    const screen = await openScreen(answers);
    expect(screen.itemCalls()).toBe(0);
    await screen.answerItems([item(5, 'Curtain')]);
    expect(screen.names()).toEqual(['Curtain']);
    await screen.wait(RELOAD_AFTER_TYPING_MS * 2);
    expect(screen.itemCalls()).toBe(0);
  });
});
