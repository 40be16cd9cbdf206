import { Globe } from 'lucide-react';
import { LANGUAGES } from './languages';
import { useLanguageStore } from './useLanguageStore';

interface Props {
  variant?: 'pill' | 'select';
  className?: string;
}

/** The language picker: a full drop-down list, or a compact pill for headers. */
export function LanguageSwitcher({ variant = 'pill', className = '' }: Props) {
  const language = useLanguageStore((s) => s.language);
  const setLanguage = useLanguageStore((s) => s.setLanguage);

  if (variant === 'select') {
    return (
      <div className={className}>
        <select
          aria-label="Language"
          data-testid="language-select"
          value={language}
          onChange={(e) => setLanguage(e.target.value)}
          className="w-full rounded-md border border-line bg-page px-3 py-2 text-xs font-bold text-brand outline-none focus:ring-2 focus:ring-brand"
        >
          {LANGUAGES.map((l) => (
            <option key={l.code} value={l.code}>
              {`${l.flag} ${l.nativeName} (${l.name})`}
            </option>
          ))}
        </select>
      </div>
    );
  }

  const current = LANGUAGES.find((l) => l.code === language) ?? LANGUAGES[0];
  return (
    <div
      className={`relative inline-flex items-center gap-1.5 rounded-full border border-line bg-brand-lighter px-2.5 py-0.5 hover:border-brand ${className}`}
      title="Change Application Language"
    >
      <Globe size={12} className="text-brand" />
      <span className="text-[11px] font-semibold whitespace-nowrap text-brand">
        {current.flag} {current.nativeName}
      </span>
      <select
        aria-label="Change Application Language"
        data-testid="language-pill"
        value={current.code}
        onChange={(e) => setLanguage(e.target.value)}
        className="absolute inset-0 cursor-pointer opacity-0"
      >
        {LANGUAGES.map((l) => (
          <option key={l.code} value={l.code}>
            {`${l.flag} ${l.nativeName} — (${l.name})`}
          </option>
        ))}
      </select>
    </div>
  );
}
