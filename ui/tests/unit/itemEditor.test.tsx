import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ItemEditor } from '../../catalogue/ItemEditor';
import type { CatalogItem, CatalogListEntry } from '../../shared/api/records';
import { mount } from './screenHarness';

const service = (id: number, name: string): CatalogListEntry => ({ id, name, description: null, display_order: id, is_active: true });

const SHIRT: CatalogItem = {
  id: 7,
  item_code: 'SHIRT',
  name: 'Shirt',
  category_id: null,
  category_name: null,
  image_path: null,
  description: null,
  display_order: 1,
  is_active: true,
  prices: [
    { service_id: 1, service_name: 'Wash & Fold', price_cents: 500 },
    { service_id: 2, service_name: 'Dry Clean', price_cents: 1200 },
  ],
};

// The screen around the editor: a service deletion reloads its lists.
function Host({ onSaved }: { onSaved: () => void }) {
  const [services, setServices] = useState([service(1, 'Wash & Fold'), service(2, 'Dry Clean')]);
  return (
    <ItemEditor
      item={SHIRT}
      categories={[]}
      services={services}
      onClose={() => {}}
      onSaved={onSaved}
      reloadCategories={async () => []}
      reloadServices={async () => setServices((list) => [...list, service(3, 'Steam Shine')])}
      reloadAll={async () => setServices([service(1, 'Wash & Fold')])}
      onDeleteItem={() => {}}
    />
  );
}

afterEach(() => vi.restoreAllMocks());

describe('the item editor', () => {
  it('saves without the price of a service deleted in it', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const onSaved = vi.fn();
    const screen = await mount(<Host onSaved={onSaved} />, () => null);
    await screen.click('[aria-label="Delete service Dry Clean"]');
    expect(screen.calls('delete_service')).toEqual([{ id: 2 }]);
    expect(screen.container.querySelector('[aria-label="Price Dry Clean"]')).toBeNull();

    await act(async () => screen.container.querySelector('form')!.requestSubmit());
    expect(screen.calls('save_item_with_pricing')[0]).toMatchObject({ prices: [{ service_id: 1, service_name: 'Wash & Fold', price_cents: 500 }] });
    expect(onSaved).toHaveBeenCalled();
  });

  it.each([
    [
      'category',
      '+',
      'New category name',
      'Shirts',
      'UNIQUE constraint failed: item_categories.name',
      'Error creating category: A category named "Shirts" already exists; choose it from the list. (UNIQUE constraint failed: item_categories.name)',
    ],
    [
      'service',
      '+ Add Service',
      'New service name',
      'Dry Clean',
      'UNIQUE constraint failed: services.name',
      'Error creating service: A service named "Dry Clean" already exists; show all services to find its price. (UNIQUE constraint failed: services.name)',
    ],
  ])('says in words that a new %s’s name is taken', async (_what, opener, field, name, refusal, shown) => {
    const screen = await mount(<Host onSaved={() => {}} />, (cmd) => {
      if (cmd.startsWith('create_')) throw refusal;
      return null;
    });
    await screen.clickText(opener);
    await screen.type(`[aria-label="${field}"]`, name);
    await screen.clickText('Add');
    expect(screen.container.querySelector('[role="alert"]')?.textContent).toBe(shown);
  });

  it('shows a service created in it at once, for its price, without showing all services', async () => {
    const screen = await mount(<Host onSaved={() => {}} />, (cmd) => (cmd === 'create_service' ? 3 : null));
    // A shirt without a category: only the services it has a price for are shown.
    const priced = () => [...screen.container.querySelectorAll('input[aria-label^="Price "]')].map((i) => i.getAttribute('aria-label'));
    expect(priced()).toEqual(['Price Wash & Fold', 'Price Dry Clean']);
    await screen.clickText('+ Add Service');
    await screen.type('[aria-label="New service name"]', 'Steam Shine');
    await screen.clickText('Add');
    expect(screen.calls('create_service')).toEqual([{ name: 'Steam Shine', description: 'Created inline' }]);
    expect(priced()).toEqual(['Price Wash & Fold', 'Price Dry Clean', 'Price Steam Shine']);
    expect(screen.container.querySelector<HTMLInputElement>('input[type="checkbox"]')!.checked).toBe(false);
  });

  it('puts the focus on its first field', async () => {
    await mount(<Host onSaved={() => {}} />, () => null);
    expect(document.activeElement?.getAttribute('name')).toBe('itemCode');
  });
});
