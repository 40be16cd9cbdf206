import type { ReactNode } from 'react';
import { Download } from 'lucide-react';
import { useLanguageStore } from '../i18n/useLanguageStore';
import { secondaryButtonClass } from './form';

/** A screen's title and subtitle with its actions on the right. */
export function ScreenHeader({ title, subtitle, children }: { title: string; subtitle: string; children: ReactNode }) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-2">
      <div>
        <h1 className="text-xl font-bold text-ink">
          <bdi>{title}</bdi>
        </h1>
        <p className="text-sm text-ink-soft">
          <bdi>{subtitle}</bdi>
        </p>
      </div>
      <div className="flex items-center gap-2">{children}</div>
    </div>
  );
}

/** The "Export CSV" button of a list screen. */
export function ExportCsvButton({ onExport }: { onExport: () => void }) {
  const t = useLanguageStore((s) => s.t);
  return (
    <button type="button" title="Export CSV" onClick={onExport} className={`${secondaryButtonClass} flex items-center gap-1`}>
      <Download className="h-4 w-4" /> {t('common.export')} CSV
    </button>
  );
}
