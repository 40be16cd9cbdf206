import type { CatalogItem } from '../../shared/api/records';

/** An item of the catalogue; `prices` as [service id, cents] pairs. */
export const catalogItem = (id: number, name: string, code = `IT${id}`, category: [number, string] | null = null, prices: [number, number][] = []): CatalogItem => ({
  id,
  item_code: code,
  name,
  category_id: category?.[0] ?? null,
  category_name: category?.[1] ?? null,
  image_path: null,
  description: null,
  display_order: 0,
  is_active: true,
  prices: prices.map(([service_id, price_cents]) => ({ service_id, service_name: '', price_cents })),
});
