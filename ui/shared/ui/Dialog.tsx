import type { ReactNode } from 'react';
import { X } from 'lucide-react';
import { Overlay } from './Overlay';

/** A modal dialog: a title bar with a close button over its content. */
export function Dialog({ title, onClose, wide = false, children }: { title: string; onClose: () => void; wide?: boolean; children: ReactNode }) {
  return (
    <Overlay label={title} onClose={onClose} panelClassName={`w-full ${wide ? 'max-w-lg' : 'max-w-md'} rounded-lg bg-white shadow-xl`}>
      <div className="flex items-center justify-between border-b border-line px-5 py-3">
        <h3 className="text-sm font-bold text-ink">{title}</h3>
        <button type="button" aria-label="Close" onClick={onClose} className="text-ink-soft">
          <X size={16} />
        </button>
      </div>
      {children}
    </Overlay>
  );
}
