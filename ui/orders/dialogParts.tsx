import { ErrorBanner, Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';

/** A dialog's last row: its dismiss button and its action. */
export function DialogButtons({
  cancelLabel = 'Cancel',
  onCancel,
  actionLabel,
  onAction,
  disabled,
  danger = false,
  testId,
  id,
}: {
  cancelLabel?: string;
  onCancel: () => void;
  actionLabel: string;
  onAction: () => void;
  disabled: boolean;
  danger?: boolean;
  testId?: string;
  id?: string;
}) {
  return (
    <div className="flex justify-end gap-2 border-t border-line pt-3">
      <button type="button" className={secondaryButtonClass} onClick={onCancel}>
        {cancelLabel}
      </button>
      <button
        type="button"
        id={id}
        data-testid={testId}
        disabled={disabled}
        onClick={onAction}
        className={danger ? 'rounded-md bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-700 disabled:opacity-60' : primaryButtonClass}
      >
        {actionLabel}
      </button>
    </div>
  );
}

/** A dialog's failure text over its required reason. */
export function ReasonField({
  error,
  label,
  name,
  placeholder,
  value,
  onChange,
}: {
  error: string;
  label: string;
  name: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <>
      <ErrorBanner text={error} />
      <Field label={label}>
        <textarea name={name} rows={3} className={inputClass} placeholder={placeholder} value={value} onChange={(e) => onChange(e.target.value)} />
      </Field>
    </>
  );
}
