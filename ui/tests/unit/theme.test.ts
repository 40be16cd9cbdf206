import { describe, expect, it } from 'vitest';
import { applyThemePreset, THEME_PRESETS } from '../../shared/theme/themePresets';

const VARIABLES = [
  '--theme-primary',
  '--theme-dark',
  '--theme-light',
  '--theme-lighter',
  '--theme-primary-hsl',
  '--theme-light-hsl',
  '--theme-lighter-hsl',
];

function applied(): string[] {
  return VARIABLES.map((name) => document.documentElement.style.getPropertyValue(name));
}

describe('applyThemePreset', () => {
  it('sets all seven variables from the preset', () => {
    applyThemePreset('gold');
    expect(applied()).toEqual(['#8B6914', '#6B4F0F', '#F5EDD6', '#FBF7EE', '42 75% 31%', '44 56% 90%', '42 48% 96%']);
  });

  it.each(['', 'no-such', 'toString', undefined])('falls back to blue for %j', (id) => {
    applyThemePreset('green');
    applyThemePreset(id);
    expect(applied()).toEqual(['#1E40AF', '#1E3A8A', '#DBEAFE', '#EFF6FF', '224 76% 40%', '214 95% 93%', '217 91% 97%']);
  });

  it('lists six presets in order', () => {
    expect(Object.keys(THEME_PRESETS)).toEqual(['gold', 'blue', 'green', 'burgundy', 'purple', 'dark']);
  });
});
