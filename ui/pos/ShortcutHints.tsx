import { useLanguageStore } from '../shared/i18n/useLanguageStore';

// The frame's function keys (they open these screens from anywhere) and the terminal's own.
const KEYS = [
  ['Ctrl+Enter', 'common.save'],
  ['Esc', 'common.cancel'],
  ['F1', 'nav.pos'],
  ['F2', 'nav.orders'],
  ['F3', 'nav.customers'],
  ['F4', 'nav.payments'],
] as const;

/** The terminal's keyboard shortcuts, under its save button where the cashier looks. */
export function ShortcutHints() {
  const t = useLanguageStore((s) => s.t);
  return (
    <ul className="mt-3 flex flex-wrap gap-x-3 gap-y-1 text-[11px] text-ink-soft" aria-label="Keyboard shortcuts" data-testid="shortcut-hints">
      {KEYS.map(([key, label]) => (
        <li key={key} className="flex items-center gap-1">
          <kbd dir="ltr" className="rounded border border-line bg-page px-1 font-mono text-[10px] text-ink">
            {key}
          </kbd>
          {t(label)}
        </li>
      ))}
    </ul>
  );
}
