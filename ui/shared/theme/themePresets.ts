export interface ThemePreset {
  id: string;
  name: string;
  primary: string;
  dark: string;
  light: string;
  lighter: string;
  primaryHsl: string;
  lightHsl: string;
  lighterHsl: string;
}

/** The six colour presets, in the order the Settings screen lists them. */
export const THEME_PRESETS: Record<string, ThemePreset> = {
  gold: {
    id: 'gold',
    name: 'Classic Gold',
    primary: '#8B6914',
    dark: '#6B4F0F',
    light: '#F5EDD6',
    lighter: '#FBF7EE',
    primaryHsl: '42 75% 31%',
    lightHsl: '44 56% 90%',
    lighterHsl: '42 48% 96%',
  },
  blue: {
    id: 'blue',
    name: 'Royal Blue (Default)',
    primary: '#1E40AF',
    dark: '#1E3A8A',
    light: '#DBEAFE',
    lighter: '#EFF6FF',
    primaryHsl: '224 76% 40%',
    lightHsl: '214 95% 93%',
    lighterHsl: '217 91% 97%',
  },
  green: {
    id: 'green',
    name: 'Emerald Green',
    primary: '#065F46',
    dark: '#064E3B',
    light: '#D1FAE5',
    lighter: '#ECFDF5',
    primaryHsl: '162 88% 20%',
    lightHsl: '149 80% 90%',
    lighterHsl: '152 81% 96%',
  },
  burgundy: {
    id: 'burgundy',
    name: 'Crimson Burgundy',
    primary: '#991B1B',
    dark: '#7F1D1D',
    light: '#FEE2E2',
    lighter: '#FEF2F2',
    primaryHsl: '0 72% 35%',
    lightHsl: '0 86% 94%',
    lighterHsl: '0 86% 97%',
  },
  purple: {
    id: 'purple',
    name: 'Amethyst Purple',
    primary: '#6B21A8',
    dark: '#581C87',
    light: '#F3E8FF',
    lighter: '#FAF5FF',
    primaryHsl: '270 67% 39%',
    lightHsl: '269 100% 95%',
    lighterHsl: '270 100% 98%',
  },
  dark: {
    id: 'dark',
    name: 'Midnight Charcoal',
    primary: '#374151',
    dark: '#1F2937',
    light: '#F3F4F6',
    lighter: '#F9FAFB',
    primaryHsl: '215 14% 27%',
    lightHsl: '220 14% 96%',
    lighterHsl: '220 14% 98%',
  },
};

export const DEFAULT_THEME_ID = 'blue';

/** Puts a preset into force on the whole page; an unknown or empty id gives the default. */
export function applyThemePreset(id: string | null | undefined): void {
  const preset = (id && Object.hasOwn(THEME_PRESETS, id) && THEME_PRESETS[id]) || THEME_PRESETS[DEFAULT_THEME_ID];
  const style = document.documentElement.style;
  style.setProperty('--theme-primary', preset.primary);
  style.setProperty('--theme-dark', preset.dark);
  style.setProperty('--theme-light', preset.light);
  style.setProperty('--theme-lighter', preset.lighter);
  style.setProperty('--theme-primary-hsl', preset.primaryHsl);
  style.setProperty('--theme-light-hsl', preset.lightHsl);
  style.setProperty('--theme-lighter-hsl', preset.lighterHsl);
}
