import { Loader2 } from 'lucide-react';
import { openExternalUrl } from '../shared/helpers/openExternalUrl';
import { Dialog } from '../shared/ui/Dialog';
import { ErrorBanner, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';

const TITLE = 'Link Google Drive (Google OAuth2)';

export interface DriveLinkDialogProps {
  code: string;
  setCode: (code: string) => void;
  error: string;
  /** The sign-in page's address; empty when unknown. */
  authUrl: string;
  busy: boolean;
  onLink: () => void;
  onClose: () => void;
}

/** The dialog that waits for the browser's sign-in, or takes the code pasted from it. */
export function DriveLinkDialog({ code, setCode, error, authUrl, busy, onLink, onClose }: DriveLinkDialogProps) {
  return (
    <Dialog title={TITLE} onClose={onClose} wide>
      <div className="space-y-4 p-5">
        <ErrorBanner text={error} />
        <div>
          <p className="text-sm font-bold text-ink">Step 1: Sign in with Google in your Browser</p>
          <p className="mt-1 text-sm text-ink-soft">
            We have opened Google's OAuth sign-in page in your web browser. Please sign in with your Gmail account and click{' '}
            <strong>Allow</strong>.
          </p>
          {authUrl && (
            <button type="button" onClick={() => openExternalUrl(authUrl)} className="mt-1 text-xs font-semibold text-brand hover:underline">
              Click here if browser did not open automatically ↗
            </button>
          )}
        </div>
        <div>
          <p className="mb-2 text-sm font-bold text-ink">Step 2: Paste Authorization Code *</p>
          <input
            name="gdrive_code"
            aria-label="Authorization Code"
            value={code}
            onChange={(e) => setCode(e.target.value)}
            placeholder="4/0AX4XfWh..."
            className={inputClass}
            autoComplete="off"
          />
          <p className="mt-1 text-xs text-ink-soft">Copy the code shown on Google's authorization confirmation page and paste it above.</p>
        </div>
      </div>
      <div className="flex justify-end gap-2 border-t border-line px-5 py-3">
        <button type="button" onClick={onClose} disabled={busy} className={`${secondaryButtonClass} disabled:opacity-60`}>
          Cancel
        </button>
        <button
          type="button"
          data-testid="link-drive"
          onClick={onLink}
          disabled={busy || code.trim() === ''}
          className={`flex items-center gap-2 ${primaryButtonClass}`}
        >
          {busy && <Loader2 size={16} className="animate-spin" />}
          {busy ? 'Linking & Uploading...' : 'Link & Upload Initial Backup'}
        </button>
      </div>
    </Dialog>
  );
}
