import type { ReactNode } from 'react';
import { X } from 'lucide-react';
import { Overlay } from './Overlay';

/** A modal layer over the screen with a title bar and a close button. */
export function Modal({
  title,
  subtitle,
  onClose,
  wide = false,
  children,
}: {
  title: string;
  subtitle?: ReactNode;
  onClose: () => void;
  wide?: boolean;
  children: ReactNode;
}) {
  return (
    <Overlay label={title} onClose={onClose} panelClassName={`flex max-h-[92vh] w-full flex-col rounded-lg bg-white shadow-xl ${wide ? 'max-w-3xl' : 'max-w-lg'}`}>
      <div className="flex items-start justify-between border-b border-line px-5 py-3">
        <div>
          {/* Isolated: an English title or a phone number keeps its order on a right-to-left page. */}
          <h3 className="text-sm font-bold text-ink">
            <bdi>{title}</bdi>
          </h3>
          {subtitle && (
            <p className="text-xs text-ink-soft">
              <bdi>{subtitle}</bdi>
            </p>
          )}
        </div>
        <button type="button" aria-label="Close" onClick={onClose} className="text-ink-soft">
          <X size={16} />
        </button>
      </div>
      <div className="overflow-y-auto">{children}</div>
    </Overlay>
  );
}
