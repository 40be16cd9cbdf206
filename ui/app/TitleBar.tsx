import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { Copy, Minus, RefreshCw, Square, X } from 'lucide-react';
import { isInsideShell } from '../shared/api/bridge';
import { callCommand } from '../shared/api/callCommand';
import {
  closeWindow,
  isWindowMaximized,
  minimizeWindow,
  onWindowEvent,
  toggleMaximizeWindow,
} from '../shared/api/shellWindow';
import { LanguageSwitcher } from '../shared/i18n/LanguageSwitcher';
import { useCompanyStore } from '../shared/stores/useCompanyStore';

const CLOSE_DELAY_MS = 50;

/** The frameless window's own title bar: title, drag region, language pill and window buttons. */
export function TitleBar() {
  const name = useCompanyStore((s) => s.name);
  const logo = useCompanyStore((s) => s.logoDataUrl);
  const [maximized, setMaximized] = useState(false);
  const [closing, setClosing] = useState(false);
  const closingRef = useRef(false);

  useEffect(() => {
    if (!isInsideShell()) return;
    const refresh = () =>
      isWindowMaximized().then((answer) => {
        if (answer !== null) setMaximized(answer);
      });
    refresh();
    const unsubscribers = [
      onWindowEvent('resized', refresh),
      onWindowEvent('close-requested', () => {
        closingRef.current = true;
        setClosing(true);
      }),
      // The close only hid the window to the tray: it must be usable when it comes back.
      onWindowEvent('hidden-to-tray', () => {
        closingRef.current = false;
        setClosing(false);
      }),
    ];
    return () => unsubscribers.forEach((unsubscribe) => unsubscribe());
  }, []);

  const stop = (e: MouseEvent) => e.stopPropagation();

  const minimize = (e: MouseEvent) => {
    stop(e);
    minimizeWindow().catch((error) => console.error('Minimize failed:', error));
  };

  const toggleMaximize = async () => {
    try {
      await toggleMaximizeWindow();
    } catch (error) {
      console.error('Maximize failed:', error);
    }
    const answer = await isWindowMaximized();
    setMaximized((m) => (answer === null ? !m : answer));
  };

  const close = (e: MouseEvent) => {
    stop(e);
    if (closingRef.current) return;
    closingRef.current = true;
    setClosing(true);
    // Lets the overlay paint before the window goes.
    window.setTimeout(() => {
      closeWindow().catch((error) => {
        console.error('Close failed:', error);
        callCommand('close_app_window').catch(() => window.close());
      });
    }, CLOSE_DELAY_MS);
  };

  return (
    <>
      <div className="flex h-8 shrink-0 items-center border-b border-line bg-white px-3 select-none" data-testid="title-bar">
        <div className="pointer-events-none flex items-center gap-2">
          <img src={logo || './favicon.png'} alt="Sudvance Logo" className="h-4 w-4 object-contain" />
          <span className="text-xs font-bold text-ink">Sudvance Enterprise — {name || 'My Laundry'}</span>
        </div>
        {/* The shell moves the window from here and toggles maximize on a double click. */}
        <div className="h-full flex-1" data-drag-region="" data-testid="drag-region" />
        <div className="flex items-center gap-2" data-no-drag-region="">
          <LanguageSwitcher variant="pill" />
          <div className="h-4 w-px bg-line" />
          <div className="flex items-center">
            <button type="button" title="Minimize" onClick={minimize} className="flex h-7 w-8 items-center justify-center text-ink-soft hover:bg-page">
              <Minus size={14} />
            </button>
            <button
              type="button"
              title={maximized ? 'Restore Down' : 'Maximize'}
              onClick={(e) => {
                stop(e);
                toggleMaximize();
              }}
              className="flex h-7 w-8 items-center justify-center text-ink-soft hover:bg-page"
            >
              {maximized ? <Copy size={12} /> : <Square size={12} />}
            </button>
            <button
              type="button"
              title="Close"
              onClick={close}
              disabled={closing}
              className="flex h-7 w-8 items-center justify-center text-ink-soft hover:bg-red-600 hover:text-white disabled:opacity-40"
            >
              <X size={14} />
            </button>
          </div>
        </div>
      </div>
      {closing && (
        <div className="fixed inset-0 z-[99999] flex items-center justify-center bg-ink/75 backdrop-blur-sm">
          <div className="w-full max-w-sm rounded-lg bg-white p-6 text-center shadow-xl">
            <div className="mx-auto flex h-14 w-14 items-center justify-center rounded-lg bg-brand-lighter">
              <RefreshCw size={28} className="animate-spin text-brand" />
            </div>
            <h2 className="mt-3 text-lg font-bold text-ink">Closing Application</h2>
            <p className="mt-1 text-sm text-ink-soft">Saving database state &amp; finalizing cloud sync...</p>
            <div className="mt-4 h-1 w-full animate-pulse rounded-full bg-brand" />
            <p className="mt-3 text-[10px] tracking-wider text-ink-faint uppercase">Please wait • Shutting down safely</p>
          </div>
        </div>
      )}
    </>
  );
}
