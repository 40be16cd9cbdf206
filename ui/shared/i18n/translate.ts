import TRANSLATIONS from './locales';

export type TextParams = Record<string, string | number | boolean | null | undefined>;

/**
 * Looks a key up in the language's table, then in English, then gives the key
 * itself; an empty entry counts as missing. Each {{name}} is replaced by the
 * parameter's value.
 */
export function translate(language: string, key: string, params?: TextParams): string {
  const table = TRANSLATIONS[language] ?? TRANSLATIONS.en;
  let text = table[key] || TRANSLATIONS.en[key] || key;
  if (params) {
    for (const [name, value] of Object.entries(params)) {
      text = text.split(`{{${name}}}`).join(String(value));
    }
  }
  return text;
}
