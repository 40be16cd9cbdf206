import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { useLayer } from './layerStack';

const FIELDS = [
  'input:not([type="hidden"]):not([type="file"]):not([type="checkbox"]):not([type="radio"]):not(:disabled)',
  'select:not(:disabled)',
  'textarea:not(:disabled)',
].join(', ');

/** Puts the focus on the first field of `root`, its text selected so typing replaces it; on `root` itself when it has none. */
export function focusFirstField(root: HTMLElement): void {
  const field = root.querySelector<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>(FIELDS);
  if (!field) {
    root.focus();
    return;
  }
  field.focus();
  if (field instanceof HTMLInputElement && ['text', 'search', 'tel', 'email', 'number', ''].includes(field.type)) field.select();
}

const PLACES = {
  center: 'items-center justify-center p-4',
  bottom: 'items-end',
} as const;

/**
 * A modal layer over the whole window, the narrow layout's bottom
 * navigation included: a dimmed backdrop and the panel. Escape, while it is
 * the topmost layer, calls `onClose`; the panel's first field takes the
 * focus when it opens.
 */
export function Overlay({
  label,
  onClose,
  place = 'center',
  panelClassName,
  testId,
  focusField = true,
  onKeyDown,
  children,
}: {
  label: string;
  onClose: () => void;
  place?: keyof typeof PLACES;
  panelClassName: string;
  testId?: string;
  /** False: the panel itself takes the focus (a sheet whose first field sits far down). */
  focusField?: boolean;
  onKeyDown?: (e: KeyboardEvent) => void;
  children: ReactNode;
}) {
  const panel = useRef<HTMLDivElement>(null);
  useLayer(onClose);
  useEffect(() => {
    if (focusField) focusFirstField(panel.current!);
    else panel.current!.focus();
  }, []);
  return (
    <div className={`fixed inset-0 z-[60] flex bg-black/40 ${PLACES[place]}`}>
      <div ref={panel} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1} data-testid={testId} onKeyDown={onKeyDown} className={`outline-none ${panelClassName}`}>
        {children}
      </div>
    </div>
  );
}
