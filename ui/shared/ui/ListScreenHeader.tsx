import { Download, Upload } from 'lucide-react';
import { useLanguageStore } from '../i18n/useLanguageStore';
import { primaryButtonClass, secondaryButtonClass } from './form';

/** A list screen's title with its CSV export and import buttons and its add button; `compact` shows icons only. */
export function ListScreenHeader({
  title,
  subtitle,
  compact = false,
  onExport,
  onImport,
  addLabel,
  onAdd,
}: {
  title: string;
  subtitle?: string;
  compact?: boolean;
  onExport: () => void;
  onImport: () => void;
  addLabel: string;
  onAdd: () => void;
}) {
  const t = useLanguageStore((s) => s.t);
  return (
    <div className="flex flex-wrap items-start justify-between gap-3">
      <div>
        <h1 className="text-xl font-bold text-ink">
          <bdi>{title}</bdi>
        </h1>
        {subtitle && (
          <p className="text-sm text-ink-soft">
            <bdi>{subtitle}</bdi>
          </p>
        )}
      </div>
      <div className="flex flex-wrap gap-2">
        <button type="button" title="Export CSV" className={secondaryButtonClass} onClick={onExport}>
          <Download size={14} className="inline" />
          {!compact && ` ${t('common.export')} CSV`}
        </button>
        <button type="button" title="Import CSV" className={secondaryButtonClass} onClick={onImport}>
          <Upload size={14} className="inline" />
          {!compact && ` ${t('common.import')} CSV`}
        </button>
        <button type="button" className={primaryButtonClass} onClick={onAdd}>
          {addLabel}
        </button>
      </div>
    </div>
  );
}
