import { useEffect, useRef, useState, type ReactNode } from 'react';
import { decimalTextToHundredths, hundredthsToDecimalText } from '../shared/helpers/hundredths';
import { Field, inputClass } from '../shared/ui/form';

import type { SettingsMap } from '../shared/api/records';


export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="rounded-lg border border-line bg-white p-5">
      <h2 className="mb-4 text-sm font-bold text-ink">{title}</h2>
      <div className="space-y-4">{children}</div>
    </section>
  );
}

interface TextFieldProps {
  label: string;
  settingKey: string;
  map: SettingsMap;
  onChange: (key: string, value: string) => void;
  fallback?: string;
  placeholder?: string;
  type?: string;
  rows?: number;
}

/** A text setting; shows `fallback` while the key is missing or empty. */
export function TextField({ label, settingKey, map, onChange, fallback = '', placeholder, type = 'text', rows }: TextFieldProps) {
  const value = map[settingKey] || fallback;
  return (
    <Field label={label}>
      {rows ? (
        <textarea name={settingKey} rows={rows} value={value} placeholder={placeholder} onChange={(e) => onChange(settingKey, e.target.value)} className={inputClass} />
      ) : (
        <input name={settingKey} type={type} value={value} placeholder={placeholder} onChange={(e) => onChange(settingKey, e.target.value)} className={inputClass} />
      )}
    </Field>
  );
}

export function CheckField({ label, settingKey, map, onChange }: Omit<TextFieldProps, 'fallback'>) {
  return (
    <label className="flex items-center gap-2 text-sm text-ink">
      <input
        type="checkbox"
        name={settingKey}
        checked={map[settingKey] === 'true'}
        onChange={(e) => onChange(settingKey, e.target.checked ? 'true' : 'false')}
      />
      {label}
    </label>
  );
}

interface AmountFieldProps {
  label: string;
  settingKey: string;
  map: SettingsMap;
  /** Writes a valid value; the screen then drops any refusal of this key. */
  onChange: (key: string, value: string) => void;
  /** Reports the field's refusal text; null ends it (the field was hidden). */
  onInvalid: (key: string, message: string | null) => void;
  error?: string;
  step?: string;
}

/**
 * A rate or amount typed in units and stored in hundredths. The typed text is
 * kept as typed; only a valid number reaches the working map, and a value
 * written from elsewhere (a region preset) replaces the text.
 *
 * A refusal lives as long as the field shows the refused text: a valid value
 * (typed or written from elsewhere) ends it through `onChange`, and hiding the
 * field ends it here, so a field that is not shown never blocks a save.
 */
export function AmountField({ label, settingKey, map, onChange, onInvalid, error, step = '0.01' }: AmountFieldProps) {
  const stored = map[settingKey];
  const [text, setText] = useState(() => hundredthsToDecimalText(stored));
  const [shownValue, setShownValue] = useState(stored);
  const reportInvalid = useRef(onInvalid);
  reportInvalid.current = onInvalid;
  useEffect(() => () => reportInvalid.current(settingKey, null), [settingKey]);
  if (stored !== shownValue) {
    setShownValue(stored);
    setText(hundredthsToDecimalText(stored));
  }
  return (
    <Field label={label}>
      <input
        name={settingKey}
        type="number"
        step={step}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          const result = decimalTextToHundredths(e.target.value, label.trim());
          if (result.ok) {
            setShownValue(result.value);
            onChange(settingKey, result.value);
          } else {
            onInvalid(settingKey, result.error);
          }
        }}
        className={`${inputClass} ${error ? 'border-red-400' : ''}`}
      />
      {error && <span className="mt-1 block text-xs text-red-600">{error}</span>}
    </Field>
  );
}
