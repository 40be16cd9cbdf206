import { describe, expect, it } from 'vitest';
import { PricingScreen } from '../../catalogue/PricingScreen';
import type { CatalogItem } from '../../shared/api/records';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { mount } from './screenHarness';

const item = (id: number, name: string): CatalogItem => ({
  id,
  item_code: `IT${id}`,
  name,
  category_id: null,
  category_name: null,
  image_path: null,
  description: null,
  display_order: 0,
  is_active: true,
  prices: [],
});

const signIn = (id: number) => useAuthStore.setState({ user: { id, username: 'a', role: 'ADMIN', name: 'A', phone: null }, isAuthenticated: true });

/** The screen on a bridge whose get_items answers when the test says. */
async function openScreen() {
  let answer: (items: CatalogItem[]) => void = () => {};
  const items = new Promise<CatalogItem[]>((resolve) => (answer = resolve));
  const screen = await mount(<PricingScreen />, (cmd) => (cmd === 'get_items' ? items : []));
  const names = () => [...screen.container.querySelectorAll('[data-testid="pricing-card"] p.font-semibold')].map((p) => p.textContent);
  const answerItems = async (list: CatalogItem[]) => {
    answer(list);
    await screen.settle();
  };
  return { screen, names, answerItems };
}

describe('Services & Rates', () => {
  it('opens again on the lists it last showed while it loads them anew, and never on another sign-in’s', async () => {
    signIn(1);
    const first = await openScreen();
    expect(first.screen.text()).toContain('Refreshing pricing list...');
    await first.answerItems([item(1, 'Shirt')]);
    expect(first.names()).toEqual(['Shirt']);
    first.screen.unmount();

    const again = await openScreen();
    expect(again.names()).toEqual(['Shirt']);
    await again.answerItems([item(1, 'Shirt'), item(2, 'Towel')]);
    expect(again.names()).toEqual(['Shirt', 'Towel']);
    again.screen.unmount();

    signIn(2);
    const other = await openScreen();
    expect(other.names()).toEqual([]);
    expect(other.screen.text()).toContain('Refreshing pricing list...');
  });
});
