import en from './en';

/** The text table of each language code. Every table holds a subset of the English keys. */
const TRANSLATIONS: Record<string, Record<string, string>> = {
  en,
};

export default TRANSLATIONS;
