import { useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { ImportSummary } from '../shared/api/records';
import { downloadText } from '../shared/helpers/downloadText';
import { pickCsvFile } from '../shared/helpers/pickCsvFile';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { ErrorBanner, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { ImportSummaryView } from '../shared/ui/ImportSummaryView';
import { Modal } from '../shared/ui/Modal';
import { CUSTOMER_IMPORT_TEMPLATE, CUSTOMER_SAMPLE_FILE } from './importTemplates';

const SUMMARY_LABELS = [
  { key: 'total_rows', label: 'Total Rows' },
  { key: 'success_count', label: 'Imported' },
  { key: 'skip_count', label: 'Skipped' },
] as const;

/** The customer CSV import: pasted or chosen text sent to import_customers_csv. */
export function CustomerImport({ onClose, onImported }: { onClose: () => void; onImported: () => void }) {
  const userId = useAuthStore((s) => s.user?.id ?? 1);
  const [text, setText] = useState('');
  const [summary, setSummary] = useState<ImportSummary | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const pick = async () => {
    try {
      const file = await pickCsvFile();
      if (file) setText(file.text);
    } catch (e) {
      setError(`Failed to select/read CSV file: ${errorText(e)}`);
    }
  };
  const run = async () => {
    if (!text.trim()) {
      setError('Please paste CSV data.');
      return;
    }
    setBusy(true);
    setError('');
    try {
      setSummary(await callCommand('import_customers_csv', { csvContent: text, operatorId: userId }));
      onImported();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal title="Import Customers CSV" subtitle="Paste CSV data from your old application below" onClose={onClose} wide>
      <div className="space-y-3 p-5">
        <div className="rounded-md bg-page p-3 text-xs text-ink-soft">
          {'Required columns: '}
          <b>Name, Mobile</b>
          {' — Optional: '}
          Email, Area, Type, Opening Balance
          <button type="button" className="ml-2 text-brand" onClick={() => setText(CUSTOMER_IMPORT_TEMPLATE)}>
            Load template in box
          </button>
        </div>
        <div className="flex flex-wrap items-center gap-3 text-xs">
          <button
            type="button"
            className="text-brand"
            onClick={() => {
              setText(CUSTOMER_SAMPLE_FILE);
              downloadText('customers_sample_template.csv', CUSTOMER_SAMPLE_FILE, 'text/csv');
            }}
          >
            Download Sample Template.csv
          </button>
          <span className="text-ink-soft">Or Paste raw CSV text below</span>
          <button type="button" className={secondaryButtonClass} onClick={() => void pick()}>
            Select CSV File
          </button>
        </div>
        <textarea name="customerCsv" rows={8} placeholder="Paste CSV here…" value={text} onChange={(e) => setText(e.target.value)} className={`${inputClass} font-mono`} />
        <ErrorBanner text={error} />
        {summary && <ImportSummaryView title="Import Complete" summary={summary} labels={[...SUMMARY_LABELS]} />}
        <div className="flex justify-end gap-2 border-t border-line pt-3">
          <button type="button" className={secondaryButtonClass} onClick={onClose}>
            {summary ? 'Close' : 'Cancel'}
          </button>
          {!summary && (
            <button type="button" disabled={busy} className={primaryButtonClass} onClick={() => void run()}>
              {busy ? 'Importing…' : 'Import'}
            </button>
          )}
        </div>
      </div>
    </Modal>
  );
}
