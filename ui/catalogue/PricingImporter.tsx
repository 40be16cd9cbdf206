import { useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { ImportSummary } from '../shared/api/records';
import { downloadText } from '../shared/helpers/downloadText';
import { pickCsvFile } from '../shared/helpers/pickCsvFile';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { ImportSummaryView } from '../shared/ui/ImportSummaryView';
import { inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { Modal } from '../shared/ui/Modal';
import { PRICING_TEMPLATE } from './pricingLogic';

const SUMMARY_LABELS = [
  { key: 'total_rows', label: 'Total Rows Read:' },
  { key: 'success_count', label: 'Successfully Imported:' },
  { key: 'skip_count', label: 'Skipped Rows:' },
  { key: 'error_count', label: 'Error Count:' },
] as const;

/** The price-matrix importer: a file from the picker, or pasted text, sent to import_pricing_csv. */
export function PricingImporter({ onClose, onImported }: { onClose: () => void; onImported: () => void }) {
  const userId = useAuthStore((s) => s.user?.id ?? 1);
  const [text, setText] = useState('');
  const [fileName, setFileName] = useState('');
  const [importing, setImporting] = useState(false);
  const [summary, setSummary] = useState<ImportSummary | null>(null);

  const pick = async () => {
    try {
      const file = await pickCsvFile();
      if (!file) return;
      setFileName(file.name);
      setText(file.text);
    } catch (e) {
      alert(`Failed to select/read CSV file: ${errorText(e)}`);
    }
  };
  const loadTemplate = () => {
    setText(PRICING_TEMPLATE);
    setFileName('sample_template.csv');
  };
  const run = async () => {
    if (!text) {
      alert('Please select a valid CSV file first.');
      return;
    }
    setImporting(true);
    try {
      setSummary(await callCommand('import_pricing_csv', { csvContent: text, operatorId: userId }));
      onImported();
    } catch (e) {
      alert(`CSV Import Failed: ${errorText(e)}`);
    } finally {
      setImporting(false);
    }
  };

  return (
    <Modal title="Import Price Matrix CSV" onClose={onClose} wide>
      <div className="space-y-3 p-5">
        <button type="button" className={`${secondaryButtonClass} w-full`} onClick={() => void pick()}>
          Click to select CSV file using native picker
        </button>
        {fileName && <p className="text-xs text-ink-soft">{`Selected: ${fileName}`}</p>}
        <label className="block text-xs font-semibold text-ink-soft">
          Or paste raw CSV text
          <textarea name="csvText" rows={8} value={text} onChange={(e) => setText(e.target.value)} className={`${inputClass} mt-1 font-mono`} />
        </label>
        <div className="flex flex-wrap gap-3 text-xs">
          <button type="button" className="text-brand" onClick={loadTemplate}>
            Load sample template in box
          </button>
          <button
            type="button"
            className="text-brand"
            onClick={() => {
              loadTemplate();
              downloadText('pricing_migration_template.csv', PRICING_TEMPLATE);
            }}
          >
            Download Sample Template.csv
          </button>
        </div>
        {summary && (
          <ImportSummaryView title="Migration results" summary={summary} labels={[...SUMMARY_LABELS]} detailsLabel="Errors Log Details:" />
        )}
        <div className="flex justify-end gap-2 border-t border-line pt-3">
          <button type="button" className={secondaryButtonClass} onClick={onClose}>
            Close Importer
          </button>
          <button type="button" disabled={importing || !text} className={primaryButtonClass} onClick={() => void run()}>
            {importing ? 'Processing Database Import...' : 'Import to Database'}
          </button>
        </div>
      </div>
    </Modal>
  );
}
