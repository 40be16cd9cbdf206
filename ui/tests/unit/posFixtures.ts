import type { CatalogItem, PosInitData } from '../../shared/api/records';

/** One garment with one priced service. */
export const SHIRT: CatalogItem = {
  id: 7,
  item_code: 'SHIRT',
  name: 'Shirt',
  category_id: 1,
  category_name: 'Men',
  image_path: null,
  description: null,
  display_order: 1,
  is_active: true,
  prices: [{ service_id: 3, service_name: 'Wash', price_cents: 1000 }],
};

/** The terminal's start data: the shirt, no customers, express and urgent surcharges. */
export const INIT: PosInitData = {
  items: [SHIRT],
  customers: [],
  time_slots: [],
  settings: {
    tax_enabled: false,
    tax_rate_basis_points: 0,
    surcharge_type: 'PERCENTAGE',
    express_surcharge_basis_points: 5000,
    urgent_surcharge_basis_points: 2500,
    default_delivery_charge_cents: 0,
    currency_symbol: 'AED',
  },
  walkin_customer_id: 1,
};
