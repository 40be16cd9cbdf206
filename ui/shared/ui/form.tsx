import type { ReactNode } from 'react';

/** Shared look of text inputs, selects and text areas. */
export const inputClass =
  'w-full rounded-md border border-line bg-white px-3 py-2 text-sm text-ink outline-none focus:border-brand focus:ring-1 focus:ring-brand';

export const primaryButtonClass =
  'rounded-md bg-brand px-4 py-2 text-sm font-semibold text-white hover:bg-brand-dark disabled:opacity-60';

export const secondaryButtonClass = 'rounded-md border border-line px-4 py-2 text-sm text-ink hover:bg-page';

/** A labelled form control; `caps` gives the small upper-case label of the set-up and login forms. */
export function Field({ label, caps = false, children }: { label: string; caps?: boolean; children: ReactNode }) {
  return (
    <label className="block">
      <span className={`mb-1 block ${caps ? 'text-[11px] font-bold tracking-wide' : 'text-xs font-semibold'} text-ink-soft`}>
        <bdi>{label}</bdi>
      </span>
      {children}
    </label>
  );
}

export function ErrorBanner({ text }: { text: string | null | undefined }) {
  if (!text) return null;
  return (
    <div role="alert" className="rounded-md border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700">
      {/* Isolated: an English message and the amounts and codes in it keep their order on a right-to-left page. */}
      <bdi>{text}</bdi>
    </div>
  );
}

interface InputFieldProps {
  label: string;
  name: string;
  value: string;
  onChange: (value: string) => void;
  type?: string;
  required?: boolean;
  placeholder?: string;
  caps?: boolean;
}

/** A labelled single-line input bound to a text value. */
export function InputField({ label, name, value, onChange, type = 'text', required, placeholder, caps }: InputFieldProps) {
  return (
    <Field label={label} caps={caps}>
      <input
        name={name}
        type={type}
        required={required}
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        className={inputClass}
      />
    </Field>
  );
}
