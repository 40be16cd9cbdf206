import type { ReactNode } from 'react';
import { ErrorBanner, primaryButtonClass, secondaryButtonClass } from './form';
import { Modal } from './Modal';

/** A confirmation of a deletion: its text, the failure's text, Cancel and "Confirm Delete". */
export function ConfirmDeleteDialog({
  title,
  subtitle,
  busyLabel,
  error,
  busy,
  onCancel,
  onConfirm,
  children,
}: {
  title: string;
  subtitle: string;
  /** The confirm button's label while the deletion runs. */
  busyLabel: string;
  error: string;
  busy: boolean;
  onCancel: () => void;
  onConfirm: () => void;
  children: ReactNode;
}) {
  return (
    <Modal title={title} subtitle={subtitle} onClose={onCancel}>
      <div className="space-y-3 p-5 text-sm">
        {/* Isolated: the English question keeps its order, and its question mark its place, on a right-to-left page. */}
        <p>
          <bdi>{children}</bdi>
        </p>
        <ErrorBanner text={error} />
        <div className="flex justify-end gap-2">
          <button type="button" className={secondaryButtonClass} onClick={onCancel}>
            Cancel
          </button>
          <button type="button" disabled={busy} className={primaryButtonClass} onClick={onConfirm}>
            {busy ? busyLabel : 'Confirm Delete'}
          </button>
        </div>
      </div>
    </Modal>
  );
}

/** A form's last row: an optional delete on the left, Cancel and the submit button on the right. */
export function FormFooter({
  deleteLabel,
  onDelete,
  onCancel,
  busy,
  submitLabel,
}: {
  deleteLabel?: string;
  onDelete?: () => void;
  onCancel: () => void;
  busy: boolean;
  submitLabel: string;
}) {
  return (
    <div className="flex items-center justify-between border-t border-line pt-3">
      {onDelete ? (
        <button type="button" className="text-sm text-red-600" onClick={onDelete}>
          {deleteLabel}
        </button>
      ) : (
        <span />
      )}
      <div className="flex gap-2">
        <button type="button" className={secondaryButtonClass} onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" disabled={busy} className={primaryButtonClass}>
          {submitLabel}
        </button>
      </div>
    </div>
  );
}
