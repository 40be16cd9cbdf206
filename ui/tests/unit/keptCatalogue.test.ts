import { afterEach, describe, expect, it, vi } from 'vitest';
import { catalogueOnItsWay, keptCatalogue, loadCatalogue, prefetchCatalogue } from '../../catalogue/keptCatalogue';
import { filterItems } from '../../catalogue/pricingLogic';
import type { CatalogItem } from '../../shared/api/records';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { catalogItem } from './catalogueFixtures';

const item = (id: number, name: string, code?: string, category: [number, string] | null = null) => catalogItem(id, name, code, category, [[1, 500]]);

// A new user object each time: any change of user forgets what was kept.
const signIn = (id: number) => useAuthStore.setState({ user: { id, username: 'a', role: 'ADMIN', name: 'A', phone: null }, isAuthenticated: true });

/** A bridge whose get_items answers, one call after another, when the test says; the other lists answer at once. */
function bridge() {
  const answers: ((items: CatalogItem[]) => void)[] = [];
  const invoke = vi.fn(async (cmd: string) => (cmd === 'get_items' ? new Promise((resolve) => answers.push(resolve)) : []));
  window.__QS_BRIDGE__ = { invoke };
  const itemCalls = () => invoke.mock.calls.filter(([cmd]) => cmd === 'get_items').length;
  return { answers, itemCalls };
}

afterEach(() => {
  delete window.__QS_BRIDGE__;
});

describe('kept catalogue', () => {
  it('keeps a prefetch for the user who asked; a change of user forgets it, even on its way', async () => {
    signIn(1);
    const host = bridge();
    prefetchCatalogue();
    const onItsWay = catalogueOnItsWay();
    expect(onItsWay).not.toBeNull();
    prefetchCatalogue();
    expect(host.itemCalls()).toBe(1);

    signIn(2);
    expect(catalogueOnItsWay()).toBeNull();
    host.answers[0]([item(1, 'Shirt')]);
    await onItsWay;
    expect(keptCatalogue()).toBeNull();

    prefetchCatalogue();
    host.answers[1]([item(2, 'Towel')]);
    await catalogueOnItsWay();
    expect(keptCatalogue()?.items.map((i) => i.name)).toEqual(['Towel']);
    // Kept lists need no prefetch; a signed-out page asks nothing.
    prefetchCatalogue();
    useAuthStore.setState({ user: null, isAuthenticated: false });
    prefetchCatalogue();
    expect(host.itemCalls()).toBe(2);
    expect(keptCatalogue()).toBeNull();
  });

  it('answers a reload that changed nothing with the kept lists themselves, and a changed one with the new', async () => {
    signIn(3);
    const host = bridge();
    const first = loadCatalogue();
    host.answers[0]([item(1, 'Shirt'), item(2, 'Towel')]);
    const kept = await first;

    const same = loadCatalogue();
    host.answers[1]([item(1, 'Shirt'), item(2, 'Towel')]);
    expect((await same).items).toBe(kept.items);
    expect((await same).services).toBe(kept.services);

    const changed = loadCatalogue();
    host.answers[2]([item(1, 'Shirt'), catalogItem(2, 'Towel', undefined, null, [[1, 650]])]);
    const after = await changed;
    expect(after.items).not.toBe(kept.items);
    expect(keptCatalogue()?.items).toBe(after.items);
    expect(after.items[1].prices[0].price_cents).toBe(650);
  });

  it('keeps the later of two loads whatever order they answer in, and nothing of a failed one', async () => {
    signIn(4);
    const host = bridge();
    const older = loadCatalogue();
    const newer = loadCatalogue();
    host.answers[1]([item(1, 'After the save')]);
    await newer;
    host.answers[0]([item(1, 'Before the save')]);
    await older;
    expect(keptCatalogue()?.items[0].name).toBe('After the save');

    window.__QS_BRIDGE__ = { invoke: vi.fn(async () => Promise.reject('database is locked')) };
    await expect(loadCatalogue()).rejects.toBe('database is locked');
    expect(keptCatalogue()?.items[0].name).toBe('After the save');
    expect(catalogueOnItsWay()).toBeNull();
  });
});

describe('filtering the items', () => {
  const items = [
    item(1, 'Cotton Shirt', 'SH01', [1, 'Clothes']),
    item(2, 'Bath Towel', 'TW01', [2, 'Linen']),
    item(3, 'Silk SHIRT', 'SH02', null),
  ];
  it.each([
    ['', null, [1, 2, 3]],
    ['shirt', null, [1, 3]],
    ['SHIRT', null, [1, 3]],
    ['sh0', null, [1, 3]],
    ['tw01', null, [2]],
    ['linen', null, [2]],
    ['clothes', 1, [1]],
    ['shirt', 2, []],
    ['', 2, [2]],
    // A search never runs from one field into the next.
    ['shirtsh01', null, []],
    ['towel\u0000tw01', null, []],
  ])('"%s" in category %s gives %j', (search, category, ids) => {
    expect(filterItems(items, category, search).map((i) => i.id)).toEqual(ids);
  });

  it('follows a new list, not the search texts of an earlier one', () => {
    expect(filterItems(items, null, 'towel').map((i) => i.id)).toEqual([2]);
    const renamed = items.map((i) => (i.id === 2 ? { ...i, name: 'Hand Cloth' } : i));
    expect(filterItems(renamed, null, 'towel')).toEqual([]);
    expect(filterItems(renamed, null, 'hand').map((i) => i.id)).toEqual([2]);
  });
});
