import { describe, expect, it } from 'vitest';
import { LANGUAGES } from '../../shared/i18n/languages';
import TRANSLATIONS from '../../shared/i18n/locales';
import { translate } from '../../shared/i18n/translate';

const en = TRANSLATIONS.en;

// The report cards are translated only in Tamil; elsewhere they fall back to English.
const REPORT_IDS = [
  'sales',
  'collections',
  'orders',
  'outstanding',
  'customer_activity',
  'customer_statement',
  'item_popularity',
  'logistics',
  'expense',
  'profit_loss',
];
const REPORT_CARD_KEYS = REPORT_IDS.flatMap((id) => [`reports.${id}_title`, `reports.${id}_desc`]);
// Shown in English in every language until translated.
const ENGLISH_ONLY = ['setup.no_administrator'];

// Each table's own script: a text with none of it was left untranslated.
const TABLES: { code: string; keyCount: number; missing: string[]; script: RegExp }[] = [
  { code: 'ta', keyCount: 263, missing: ENGLISH_ONLY, script: /[\u0B80-\u0BFF]/ },
  { code: 'hi', keyCount: 243, missing: [...REPORT_CARD_KEYS, ...ENGLISH_ONLY], script: /[\u0900-\u097F]/ },
  { code: 'ar', keyCount: 243, missing: [...REPORT_CARD_KEYS, ...ENGLISH_ONLY], script: /[\u0600-\u06FF]/ },
  { code: 'ml', keyCount: 243, missing: [...REPORT_CARD_KEYS, ...ENGLISH_ONLY], script: /[\u0D00-\u0D7F]/ },
  { code: 'kn', keyCount: 243, missing: [...REPORT_CARD_KEYS, ...ENGLISH_ONLY], script: /[\u0C80-\u0CFF]/ },
  { code: 'te', keyCount: 243, missing: [...REPORT_CARD_KEYS, ...ENGLISH_ONLY], script: /[\u0C00-\u0C7F]/ },
  { code: 'mr', keyCount: 243, missing: [...REPORT_CARD_KEYS, ...ENGLISH_ONLY], script: /[\u0900-\u097F]/ },
];

function paramNames(text: string): string[] {
  return [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort();
}

describe('text tables', () => {
  it('exist for every language, in the language list order', () => {
    expect(Object.keys(TRANSLATIONS)).toEqual(LANGUAGES.map((language) => language.code));
  });

  it('show the report cards in Tamil, and in English where a table lacks them', () => {
    expect(translate('hi', 'reports.sales_title')).toBe('1. Sales Report');
    expect(translate('ar', 'reports.profit_loss_desc')).toBe(en['reports.profit_loss_desc']);
    expect(translate('ta', 'reports.sales_title')).toBe(TRANSLATIONS.ta['reports.sales_title']);
    expect(translate('ta', 'reports.sales_title')).not.toBe('1. Sales Report');
  });
});

describe.each(TABLES)('$code text table', ({ code, keyCount, missing, script }) => {
  const table = TRANSLATIONS[code];

  it('is registered', () => {
    expect(table).toBeDefined();
  });

  it('holds only keys the English table holds', () => {
    expect(Object.keys(table).filter((key) => !(key in en))).toEqual([]);
  });

  it(`holds ${keyCount} keys and lacks exactly the expected ones`, () => {
    expect(Object.keys(table)).toHaveLength(keyCount);
    const absent = Object.keys(en).filter((key) => !(key in table));
    expect(absent.sort()).toEqual([...missing].sort());
  });

  it('has no empty, untranslated or unfinished text', () => {
    for (const [key, text] of Object.entries(table)) {
      expect(text.trim(), key).not.toBe('');
      expect(text, key).not.toBe(en[key]);
      expect(text, key).toMatch(script);
      expect(text, key).not.toMatch(/TODO|TBD|FIXME|XXX|\?\?\?/);
    }
  });

  it('keeps the {{param}} names of the English texts', () => {
    for (const [key, text] of Object.entries(table)) {
      expect(paramNames(text), key).toEqual(paramNames(en[key]));
    }
  });

  it('names the product and keeps the About marker', () => {
    expect(table['app.title']).toContain('Sudvance');
    expect(table['about.title']).toMatch(/\(About\)$/);
  });
});
