import { describe, expect, it } from 'vitest';
import { filterItems, priceTextToCents, pricesFromTexts, pricingExportRows, suggestedServicesFor } from '../../catalogue/pricingLogic';
import { fittedSize } from '../../catalogue/resizeImage';
import { mobilePlaceholder, mobileProblem, openingBalanceCents } from '../../shared/customers/customerFields';
import { catalogItem } from './catalogueFixtures';

const service = (id: number, name: string) => ({ id, name, description: null, display_order: id, is_active: true });

describe('pricing logic', () => {
  it('suggests services by category keywords, women before men', () => {
    expect(suggestedServicesFor("Women's Wear")).toHaveLength(7);
    expect(suggestedServicesFor("Women's Wear").at(-1)).toBe('Premium Care');
    expect(suggestedServicesFor("Men's Wear")).toHaveLength(6);
    expect(suggestedServicesFor('Silk SAREE')[0]).toBe('Dry Clean');
    expect(suggestedServicesFor('')).toEqual(['Wash & Fold', 'Wash & Iron', 'Steam Press', 'Iron Only', 'Dry Clean']);
  });

  it.each([
    ['0', 0],
    ['12.5', 1250],
    ['12.345', 1235],
    ['7abc', 700],
    ['abc', -1],
    ['', -1],
    ['Infinity', -1],
    ['1e300', -1],
  ])('price %j → %d cents', (text, cents) => {
    expect(priceTextToCents(text)).toBe(cents);
  });

  it('builds the prices of a save from every text of a listed service, dropping unparsable ones', () => {
    expect(pricesFromTexts({ 1: '5', 2: '', 3: '0', 9: '4' }, [service(1, 'Wash'), service(2, 'Iron'), service(3, 'Fold')])).toEqual([
      { service_id: 1, service_name: 'Wash', price_cents: 500 },
      { service_id: 3, service_name: 'Fold', price_cents: 0 },
    ]);
  });

  it('filters by category and case-insensitive search, and exports every item', () => {
    const items = [catalogItem(1, 'Shirt', 'SH1', [1, 'Clothes'], [[2, 750]]), catalogItem(2, 'Towel', 'TW1', null)];
    expect(filterItems(items, 1, '').map((i) => i.id)).toEqual([1]);
    expect(filterItems(items, null, 'clo').map((i) => i.id)).toEqual([1]);
    expect(filterItems(items, null, 'tw1').map((i) => i.id)).toEqual([2]);
    expect(pricingExportRows(items, [service(1, 'Wash'), service(2, 'Iron')])).toEqual({
      headers: ['Category', 'Item Code', 'Item Name', 'Wash', 'Iron'],
      rows: [
        ['Clothes', 'SH1', 'Shirt', '', '7.50'],
        ['', 'TW1', 'Towel', '', ''],
      ],
    });
  });

  it.each([
    [1000, 500, 128, 64],
    [100, 80, 100, 80],
    [300, 600, 64, 128],
    [128, 128, 128, 128],
  ])('fits %dx%d into %dx%d', (w, h, fw, fh) => {
    expect(fittedSize(w, h)).toEqual({ width: fw, height: fh });
  });
});

describe('customer logic', () => {
  it.each([
    ['+971 50-123 4567', null],
    ['+ 971', null],
    ['0501234567', "Mobile number must start with '+' followed by the country code (e.g. +971 or +91)."],
    ['+abc', 'Mobile number must contain valid digits after the country code prefix.'],
  ])('mobile %j', (mobile, problem) => {
    expect(mobileProblem(mobile, 'Mobile')).toBe(problem);
  });

  it('words the alternate mobile messages for it', () => {
    expect(mobileProblem('x', 'Alternate mobile')).toBe("Alternate mobile must start with '+' followed by the country code (e.g. +971 or +91).");
    expect(mobileProblem('+()', 'Alternate mobile')).toBe('Alternate mobile must contain valid digits after the country code prefix.');
  });

  it('reads the opening balance and picks the mobile placeholder', () => {
    expect(['12.345', '1.005', '0.285', '250', '12abc', '-40', '', 'abc'].map(openingBalanceCents)).toEqual([1235, 101, 29, 25000, 1200, -4000, 0, 0]);
    expect(mobilePlaceholder('₹')).toBe('+91 xxxxxxxxxx');
    expect(mobilePlaceholder('SAR')).toBe('+966 xxxxxxxxx');
    expect(mobilePlaceholder('AED')).toBe('+971 xxxxxxxxx');
  });
});
