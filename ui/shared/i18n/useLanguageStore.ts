import { create } from 'zustand';
import TRANSLATIONS from './locales';
import { directionOf } from './languages';
import { translate, type TextParams } from './translate';

export const LANGUAGE_STORAGE_KEY = 'app_language';

function readStoredLanguage(): string {
  try {
    const stored = localStorage.getItem(LANGUAGE_STORAGE_KEY);
    if (stored && TRANSLATIONS[stored]) return stored;
  } catch {
    // Storage unavailable: the page still works in English.
  }
  return 'en';
}

/** Sets the document's language and writing direction (Arabic mirrors the layout). */
export function applyDocumentLanguage(code: string): void {
  document.documentElement.setAttribute('dir', directionOf(code));
  document.documentElement.setAttribute('lang', code);
}

interface LanguageState {
  language: string;
  setLanguage: (code: string) => void;
  t: (key: string, params?: TextParams) => string;
}

export const useLanguageStore = create<LanguageState>((set) => {
  const initial = readStoredLanguage();
  applyDocumentLanguage(initial);
  return {
    language: initial,
    setLanguage: (code) => {
      if (!TRANSLATIONS[code]) return;
      try {
        localStorage.setItem(LANGUAGE_STORAGE_KEY, code);
      } catch {
        // The choice then lasts for this page only.
      }
      applyDocumentLanguage(code);
      // A new `t` makes every component that reads it show its texts again.
      set({ language: code, t: (key, params) => translate(code, key, params) });
    },
    t: (key, params) => translate(initial, key, params),
  };
});
