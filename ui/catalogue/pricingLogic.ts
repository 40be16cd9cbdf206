import type { CatalogItem, CatalogListEntry, ServicePriceInfo } from '../shared/api/records';

const SUGGESTIONS: { keywords: string[]; services: string[] }[] = [
  { keywords: ['arabic traditional'], services: ['Wash & Fold', 'Wash & Iron', 'Iron Only', 'Dry Clean', 'Starch & Iron', 'Premium Care'] },
  {
    keywords: ['south asian traditional', 'saree'],
    services: ['Dry Clean', 'Steam Press', 'Wash & Iron', 'Starch & Iron', 'Roll Polish', 'Petrol Wash'],
  },
  // Before men's wear: "women's wear" contains "men's wear".
  {
    keywords: ["women's wear", 'womens wear'],
    services: ['Wash & Fold', 'Wash & Iron', 'Steam Press', 'Iron Only', 'Dry Clean', 'Stain Removal', 'Premium Care'],
  },
  { keywords: ["men's wear", 'mens wear'], services: ['Wash & Fold', 'Wash & Iron', 'Steam Press', 'Iron Only', 'Dry Clean', 'Stain Removal'] },
  { keywords: ['kids wear', 'kids'], services: ['Wash & Fold', 'Wash & Iron', 'Iron Only'] },
  { keywords: ['bedding', 'household'], services: ['Wash & Fold', 'Wash & Iron', 'Steam Press', 'Dry Clean'] },
  { keywords: ['bags', 'leather'], services: ['Leather Clean', 'Premium Care', 'Dry Clean'] },
  { keywords: ['footwear', 'shoe'], services: ['Shoe Polish', 'Premium Care', 'Stain Removal', 'Dry Clean'] },
  { keywords: ['industrial'], services: ['Wash & Fold', 'Wash & Iron', 'Stain Removal'] },
  { keywords: ['carpet', 'curtain'], services: ['Dry Clean', 'Premium Care', 'Wash & Fold'] },
];
const DEFAULT_SUGGESTION = ['Wash & Fold', 'Wash & Iron', 'Steam Press', 'Iron Only', 'Dry Clean'];

/** The services the item editor offers for a category name. */
export function suggestedServicesFor(categoryName: string): string[] {
  const name = categoryName.toLowerCase();
  return SUGGESTIONS.find((row) => row.keywords.some((k) => name.includes(k)))?.services ?? DEFAULT_SUGGESTION;
}

/**
 * A typed price as cents: the text's leading number × 100 rounded half
 * upward; -1 (no price) when it has none or it is not a finite, exact amount.
 */
export function priceTextToCents(text: string): number {
  const value = Number.parseFloat(text);
  if (!Number.isFinite(value)) return -1;
  const cents = Math.round(value * 100);
  return Number.isSafeInteger(cents) ? cents : -1;
}

/**
 * The editor's price texts as the `prices` of a save: unparsable and
 * negative entries dropped, and so are those of services no longer in the
 * list (deleted while the editor was open), which the item cannot refer to.
 */
export function pricesFromTexts(texts: Record<number, string>, services: CatalogListEntry[]): ServicePriceInfo[] {
  return services.flatMap((service) => {
    const text = texts[service.id];
    const cents = text === undefined ? -1 : priceTextToCents(text);
    return cents >= 0 ? [{ service_id: service.id, service_name: service.name, price_cents: cents }] : [];
  });
}

// Each list's lower-case search texts (name, code and category of an item,
// apart by a character no search holds), made once per list and not per key
// typed: a catalogue of thousands of items filters within a frame.
const searchTexts = new WeakMap<readonly CatalogItem[], string[]>();

/** The list's search texts, made on the first call for it: made as a list lands, the first key typed need not wait. */
export function searchTextsOf(items: readonly CatalogItem[]): string[] {
  let texts = searchTexts.get(items);
  if (!texts) {
    texts = items.map((item) => `${item.name}\u0000${item.item_code}\u0000${item.category_name ?? ''}`.toLowerCase());
    searchTexts.set(items, texts);
  }
  return texts;
}

/** Items passing the category filter and the case-insensitive search, in list order. */
export function filterItems(items: readonly CatalogItem[], categoryId: number | null, search: string): CatalogItem[] {
  const needle = search.toLowerCase();
  if (needle.includes('\u0000')) return [];
  const texts = needle === '' ? [] : searchTextsOf(items);
  return items.filter((item, i) => (categoryId === null || item.category_id === categoryId) && (needle === '' || texts[i].includes(needle)));
}

export const PRICING_TEMPLATE = [
  'Category,Item Code,Item Name,Wash & Fold,Wash & Iron,Iron Only,Dry Clean',
  'Clothes,SHIRT01,Cotton Shirt,5.00,7.50,4.00,12.00',
  'Bedding,BED01,Bed Sheet Double,10.00,,,25.00',
].join('\n');

/** The export's table: every item (whatever the filters), one column per service. */
export function pricingExportRows(items: CatalogItem[], services: CatalogListEntry[]): { headers: string[]; rows: string[][] } {
  return {
    headers: ['Category', 'Item Code', 'Item Name', ...services.map((s) => s.name)],
    rows: items.map((item) => [
      item.category_name ?? '',
      item.item_code,
      item.name,
      ...services.map((s) => {
        const price = item.prices.find((p) => p.service_id === s.id);
        return price ? (price.price_cents / 100).toFixed(2) : '';
      }),
    ]),
  };
}
