import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import TRANSLATIONS from '../../shared/i18n/locales';
import en from '../../shared/i18n/locales/en';
import { translate } from '../../shared/i18n/translate';

describe('translate', () => {
  beforeEach(() => {
    TRANSLATIONS.zz = { 'nav.dashboard': 'Tableau', 'common.save': '', 'greet.x': 'Hi {{name}}, {{name}}! {{n}}' };
  });
  afterEach(() => {
    delete TRANSLATIONS.zz;
  });

  it.each([
    ['own text', 'zz', 'nav.dashboard', 'Tableau'],
    ['empty entry falls back to English', 'zz', 'common.save', 'Save'],
    ['missing entry falls back to English', 'zz', 'nav.signout', 'Sign Out'],
    ['unknown language uses English', 'qq', 'nav.signout', 'Sign Out'],
    ['key held by no table is the key', 'zz', 'no.such_key', 'no.such_key'],
  ])('%s', (_name, language, key, expected) => {
    expect(translate(language, key)).toBe(expected);
  });

  it('replaces every occurrence of each parameter', () => {
    expect(translate('zz', 'greet.x', { name: 'Ana', n: 3 })).toBe('Hi Ana, Ana! 3');
  });
});

describe('English table', () => {
  it('holds every key with a non-empty text', () => {
    expect(Object.keys(en)).toHaveLength(264);
    expect(Object.values(en).every((text) => text.length > 0)).toBe(true);
    expect(en['about.version']).toBe('Version 1.0.0 Enterprise');
  });

  it('other tables hold only English keys', () => {
    for (const [code, table] of Object.entries(TRANSLATIONS)) {
      const extra = Object.keys(table).filter((key) => !(key in en));
      expect(extra, code).toEqual([]);
    }
  });
});

describe('language store', () => {
  beforeEach(() => {
    vi.resetModules();
    localStorage.clear();
  });

  it('starts from a stored language and applies its direction', async () => {
    const tables = (await import('../../shared/i18n/locales')).default;
    tables.ar ??= { 'nav.dashboard': 'لوحة التحكم' };
    localStorage.setItem('app_language', 'ar');
    const { useLanguageStore } = await import('../../shared/i18n/useLanguageStore');
    expect(useLanguageStore.getState().language).toBe('ar');
    expect(document.documentElement.getAttribute('dir')).toBe('rtl');
    expect(document.documentElement.getAttribute('lang')).toBe('ar');
    useLanguageStore.getState().setLanguage('en');
    expect(document.documentElement.getAttribute('dir')).toBe('ltr');
    expect(localStorage.getItem('app_language')).toBe('en');
  });

  it('ignores a stored or chosen code without a table', async () => {
    localStorage.setItem('app_language', 'xx');
    const { useLanguageStore } = await import('../../shared/i18n/useLanguageStore');
    expect(useLanguageStore.getState().language).toBe('en');
    expect(document.documentElement.getAttribute('dir')).toBe('ltr');
    useLanguageStore.getState().setLanguage('xx');
    expect(localStorage.getItem('app_language')).toBe('xx');
    expect(useLanguageStore.getState().t('nav.signout')).toBe('Sign Out');
  });
});
