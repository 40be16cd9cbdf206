import { useEffect, useRef, useState } from 'react';
import { CheckCircle2, Cloud, Link2, Loader2, RefreshCw, Unlink } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { BackupInfo, SettingsMap } from '../shared/api/records';
import { openExternalUrl } from '../shared/helpers/openExternalUrl';
import { primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { DriveLinkDialog } from './DriveLinkDialog';

/** How often the open link dialog asks whether the browser's sign-in has linked the account. */
export const POLL_INTERVAL_MS = 1500;

export interface DriveCardProps {
  map: SettingsMap;
  /** Replaces the screen's settings copy with a fresh `get_settings` answer. */
  replaceSettings: (map: SettingsMap) => void;
  setBackups: (list: BackupInfo[]) => void;
  showError: (text: string | null) => void;
  showSuccess: (text: string | null) => void;
}

/** What the card shows of the link, from the settings copy. */
export function driveState(map: SettingsMap) {
  return {
    linked: map.gdrive_connected === 'true',
    account: map.gdrive_email || null,
    lastUpload: map.last_gdrive_sync_at || null,
  };
}

function localTime(text: string): string {
  const time = new Date(text);
  return Number.isNaN(time.getTime()) ? text : time.toLocaleString();
}

/** The cloud-drive card of the backup tab: link, unlink and copy backups to Google Drive. */
export function DriveCard({ map, replaceSettings, setBackups, showError, showSuccess }: DriveCardProps) {
  const { linked, account, lastUpload } = driveState(map);
  const [busy, setBusy] = useState(false);
  // The step a drive action is at; the card shows it while the action runs.
  const [step, setStep] = useState<string | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [code, setCode] = useState('');
  const [dialogError, setDialogError] = useState('');
  const [authUrl, setAuthUrl] = useState('');

  // The poll reads the screen's callbacks through a ref, so a new render
  // does not restart its timer.
  const screen = useRef({ replaceSettings, setBackups, showSuccess });
  screen.current = { replaceSettings, setBackups, showSuccess };

  // While the dialog is open, the browser's sign-in may finish the link on
  // its own (the native listener): watch the settings for it.
  useEffect(() => {
    if (!dialogOpen) return;
    let stopped = false;
    const timer = window.setInterval(async () => {
      try {
        const fresh = await callCommand('get_settings');
        if (stopped || fresh.gdrive_connected !== 'true') return;
        stopped = true;
        screen.current.replaceSettings(fresh);
        setDialogOpen(false);
        screen.current.showSuccess(`Google Drive linked successfully to ${fresh.gdrive_email || 'your Google Account'}!`);
        screen.current.setBackups(await callCommand('list_backups'));
      } catch {
        // A failed poll is skipped; the next one runs on time.
      }
    }, POLL_INTERVAL_MS);
    return () => {
      stopped = true;
      window.clearInterval(timer);
    };
  }, [dialogOpen]);

  // Backs up now and copies the new archive to the drive, naming each step.
  const backupAndUpload = async (): Promise<string> => {
    setStep('Creating backup snapshot...');
    const name = await callCommand('backup_now', { externalPath: '' });
    setStep(`Uploading ${name} to Google Drive...`);
    await callCommand('upload_backup_to_gdrive', { filename: name });
    setBackups(await callCommand('list_backups'));
    return name;
  };

  const run = async (action: () => Promise<void>, onError: (text: string) => void) => {
    setBusy(true);
    try {
      await action();
    } catch (e) {
      onError(errorText(e));
    } finally {
      setBusy(false);
      setStep(null);
    }
  };

  const connect = async () => {
    setDialogError('');
    setCode('');
    try {
      const url = await callCommand('get_gdrive_auth_url');
      setAuthUrl(url);
      setDialogOpen(true);
      await openExternalUrl(url);
    } catch (e) {
      showError(`Failed to generate Google Drive OAuth URL: ${errorText(e)}`);
    }
  };

  const linkWithCode = async () => {
    const trimmed = code.trim();
    if (!trimmed) {
      setDialogError('Please paste the Google Authorization Code.');
      return;
    }
    setDialogError('');
    let dialogClosed = false;
    await run(
      async () => {
        setStep('Linking your Google account...');
        const email = await callCommand('link_gdrive_account', { code: trimmed });
        replaceSettings(await callCommand('get_settings'));
        setDialogOpen(false);
        dialogClosed = true;
        await backupAndUpload();
        showSuccess(`Google Drive linked successfully to ${email}! Initial backup uploaded to folder 'Sudvance_Backups' in Google Drive.`);
      },
      // Once the dialog has closed its error line is out of sight: the banner says it.
      (text) => (dialogClosed ? showError(text) : setDialogError(text)),
    );
  };

  const unlink = async () => {
    if (!window.confirm(`Are you sure you want to unlink Google Drive (${account ?? 'Cloud Drive'})?`)) return;
    await run(async () => {
      await callCommand('unlink_gdrive_account');
      replaceSettings(await callCommand('get_settings'));
      showSuccess('Google Drive unlinked successfully.');
    }, showError);
  };

  const syncNow = async () => {
    showError(null);
    showSuccess(null);
    await run(async () => {
      const name = await backupAndUpload();
      replaceSettings(await callCommand('get_settings'));
      showSuccess(`Backup snapshot (${name}) created and uploaded directly to Google Drive for ${account ?? 'Cloud Drive'}!`);
    }, showError);
  };

  return (
    <section className="rounded-lg border border-line bg-white p-5" data-testid="drive-card" aria-busy={busy}>
      <div className="mb-2 flex flex-wrap items-center gap-2">
        <Cloud size={18} className="text-brand" />
        <h2 className="text-sm font-bold text-ink">Google Drive Cloud Backup &amp; Recovery</h2>
        {linked ? (
          <span data-testid="drive-status" className="flex items-center gap-1 rounded-full bg-green-100 px-2 py-0.5 text-[11px] font-bold text-green-800">
            <CheckCircle2 size={12} /> Connected
          </span>
        ) : (
          <span data-testid="drive-status" className="rounded-full bg-page px-2 py-0.5 text-[11px] font-bold text-ink-soft">
            Not Linked
          </span>
        )}
      </div>
      <p className="text-sm text-ink-soft">
        <bdi data-testid="drive-text">
          {linked
          ? `Linked to Google Drive (${account ?? 'Cloud Drive'}). ${
              lastUpload
                ? `Last cloud upload: ${localTime(lastUpload)}`
                : "Automated ZIP backups are uploaded to Google Drive folder 'Sudvance_Backups'."
            }`
          : 'Connect Google Drive via Google OAuth2 to automatically sync your local backups to cloud storage like WhatsApp.'}
        </bdi>
      </p>
      {step && (
        <p className="mt-2 flex items-center gap-2 text-xs font-semibold text-brand" data-testid="drive-progress" role="status">
          <Loader2 size={14} className="animate-spin" /> {step}
        </p>
      )}
      <div className="mt-4 flex flex-wrap gap-2">
        {linked && (
          <button type="button" data-testid="sync-drive" onClick={syncNow} disabled={busy} className={`flex items-center gap-2 ${primaryButtonClass}`}>
            {busy ? <Loader2 size={16} className="animate-spin" /> : <RefreshCw size={16} />}
            {busy ? 'Syncing...' : 'Sync Drive Now'}
          </button>
        )}
        {linked ? (
          <button type="button" data-testid="unlink-drive" onClick={unlink} disabled={busy} className={`flex items-center gap-2 ${secondaryButtonClass} disabled:opacity-60`}>
            <Unlink size={16} /> Unlink Drive
          </button>
        ) : (
          <button type="button" data-testid="connect-drive" onClick={connect} disabled={busy} className={`flex items-center gap-2 ${primaryButtonClass}`}>
            <Link2 size={16} /> Connect Google Drive
          </button>
        )}
      </div>
      {dialogOpen && (
        <DriveLinkDialog
          code={code}
          setCode={setCode}
          error={dialogError}
          authUrl={authUrl}
          busy={busy}
          onLink={linkWithCode}
          onClose={() => setDialogOpen(false)}
        />
      )}
    </section>
  );
}
