import { useState } from 'react';
import { Database, Download, FolderOpen, Loader2, Plus, RotateCcw, Trash2 } from 'lucide-react';
import { shellBridge } from '../shared/api/bridge';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { BackupInfo, SettingsMap } from '../shared/api/records';
import { BackupNoticeList, useBackupNotices } from '../shared/ui/BackupNoticeList';
import { Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { DriveCard } from './DriveCard';
import { CheckField, Section } from './fields';

export interface BackupTabProps {
  map: SettingsMap;
  setField: (key: string, value: string) => void;
  backups: BackupInfo[];
  setBackups: (list: BackupInfo[] | ((list: BackupInfo[]) => BackupInfo[])) => void;
  /** Replaces the screen's settings copy with a fresh `get_settings` answer. */
  replaceSettings: (map: SettingsMap) => void;
  /** Reloads everything the Settings screen shows. */
  reloadScreen: () => Promise<void>;
  showError: (text: string | null) => void;
  showSuccess: (text: string | null) => void;
}

const FREQUENCIES = [
  { value: 'DAILY', label: 'Daily (Every Day)' },
  { value: 'WEEKLY', label: 'Weekly (Specific Day)' },
  { value: 'MONTHLY', label: 'Monthly (1st Day of Month)' },
];
const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

export const DIALOGS_OUTSIDE_SHELL_TEXT = 'File dialogs are only available inside the Sudvance application';

/** The shell's save or open dialog; resolves with the chosen path(s) or null when cancelled. */
async function fileDialog(kind: 'save' | 'open', options: Record<string, unknown>): Promise<unknown> {
  const send = shellBridge()?.send;
  if (!send) throw DIALOGS_OUTSIDE_SHELL_TEXT;
  return send(`dialog.${kind}`, { options });
}

function localTime(text: string): string {
  const time = new Date(text);
  return Number.isNaN(time.getTime()) ? text : time.toLocaleString();
}

export function sizeInMegabytes(bytes: number): string {
  return (bytes / 1024 / 1024).toFixed(2);
}

/** The local parts of the "Backup & Restore" tab: schedule, create, import, and the list with export, restore and delete. */
export function BackupTab({ map, setField, backups, setBackups, replaceSettings, reloadScreen, showError, showSuccess }: BackupTabProps) {
  const [creating, setCreating] = useState(false);
  const [importing, setImporting] = useState(false);
  const [restoring, setRestoring] = useState<string | null>(null);
  const { notices, reload: reloadNotices } = useBackupNotices();
  const clearBanners = () => {
    showError(null);
    showSuccess(null);
  };
  const autoEnabled = map.backup_auto_enabled === 'true';
  const busy = creating || importing || restoring !== null;

  const createBackup = async () => {
    clearBanners();
    setCreating(true);
    try {
      const name = await callCommand('backup_now', { externalPath: '' });
      if (map.gdrive_connected === 'true') {
        // The local archive stands whatever the upload does; a failed copy is said beside it.
        try {
          await callCommand('upload_backup_to_gdrive', { filename: name });
          showSuccess(`Backup created & uploaded to Google Drive: ${name}`);
        } catch (e) {
          showSuccess(`Backup created locally (${name}), but cloud upload failed: ${errorText(e)}`);
        }
      } else {
        showSuccess(`Backup created successfully: ${name}`);
      }
      setBackups(await callCommand('list_backups'));
      replaceSettings(await callCommand('get_settings'));
    } catch (e) {
      showError(errorText(e));
    } finally {
      setCreating(false);
      // A backup made settles the notices of those that were not.
      void reloadNotices();
    }
  };

  const deleteBackup = async (filename: string) => {
    if (!window.confirm('Are you sure you want to delete this backup file?')) return;
    try {
      await callCommand('delete_backup', { filename });
      setBackups((list) => list.filter((b) => b.filename !== filename));
      showSuccess('Backup file deleted successfully');
    } catch (e) {
      showError(errorText(e));
    }
  };

  const restoreBackup = async (filename: string) => {
    const question =
      'WARNING: Restoring this backup will replace the active database. The app will overwrite current files. Do you wish to proceed?';
    if (!window.confirm(question)) return;
    setRestoring(filename);
    try {
      await callCommand('restore_backup', { filename });
      showSuccess('System restored successfully! Reloading configuration data.');
      await reloadScreen();
    } catch (e) {
      showError(errorText(e));
    } finally {
      setRestoring(null);
    }
  };

  const exportBackup = async (filename: string) => {
    clearBanners();
    try {
      const path = await fileDialog('save', {
        defaultPath: filename,
        filters: [{ name: 'Backup ZIP Archive', extensions: ['zip'] }],
      });
      if (typeof path !== 'string') return;
      await callCommand('export_backup_file', { filename, destinationPath: path });
      showSuccess(`Backup exported successfully to: ${path}`);
    } catch (e) {
      showError(errorText(e));
    }
  };

  const importBackup = async () => {
    clearBanners();
    setImporting(true);
    try {
      const path = await fileDialog('open', {
        multiple: false,
        filters: [{ name: 'Database Backup (.zip, .db)', extensions: ['zip', 'db'] }],
      });
      if (typeof path !== 'string') return;
      const question = 'CRITICAL WARNING: Importing this backup file will overwrite your active database. Do you wish to proceed?';
      if (!window.confirm(question)) return;
      await callCommand('restore_from_file_path', { filePath: path });
      showSuccess('Database imported and restored successfully! Reloading configuration data.');
      await reloadScreen();
    } catch (e) {
      showError(errorText(e));
    } finally {
      setImporting(false);
    }
  };

  return (
    <div className="space-y-4" data-testid="backup-tab" aria-busy={busy}>
      <DriveCard map={map} replaceSettings={replaceSettings} setBackups={setBackups} showError={showError} showSuccess={showSuccess} />
      <Section title="Automated Backup Schedule">
        <p className="-mt-2 text-xs text-ink-soft">Set auto-backup timing (Daily, Weekly, or Monthly at your chosen time)</p>
        <CheckField label="Auto-Backup Enabled" settingKey="backup_auto_enabled" map={map} onChange={setField} />
        {autoEnabled && (
          <div className="grid gap-4 sm:grid-cols-3">
            <Field label="Frequency">
              <select
                name="backup_frequency"
                className={inputClass}
                value={map.backup_frequency || 'DAILY'}
                onChange={(e) => setField('backup_frequency', e.target.value)}
              >
                {FREQUENCIES.map((f) => (
                  <option key={f.value} value={f.value}>
                    {f.label}
                  </option>
                ))}
              </select>
            </Field>
            {map.backup_frequency === 'WEEKLY' && (
              <Field label="Day of Week">
                <select
                  name="backup_day_of_week"
                  className={inputClass}
                  value={map.backup_day_of_week || 'SUNDAY'}
                  onChange={(e) => setField('backup_day_of_week', e.target.value)}
                >
                  {WEEKDAYS.map((day) => (
                    <option key={day} value={day.toUpperCase()}>
                      {day}
                    </option>
                  ))}
                </select>
              </Field>
            )}
            <Field label="Scheduled Time (24h)">
              <input
                name="backup_time"
                type="time"
                className={inputClass}
                value={map.backup_time || '23:00'}
                onChange={(e) => setField('backup_time', e.target.value)}
              />
            </Field>
          </div>
        )}
        <div>
          <label className="flex items-center gap-2 text-sm text-ink">
            <input
              type="checkbox"
              name="backup_close_to_tray"
              checked={map.backup_close_to_tray !== 'false'}
              onChange={(e) => setField('backup_close_to_tray', e.target.checked ? 'true' : 'false')}
            />
            Run in System Tray on Close
          </label>
          <p className="ms-6 text-xs text-ink-soft">When closed, app hides to notification tray so background backups continue running</p>
        </div>
      </Section>

      <Section title="Database Backup, Export & Disaster Recovery">
        <p className="-mt-2 text-xs text-ink-soft">
          <bdi>Export backup ZIP archives to external drives or import existing backups on fresh installations.</bdi>
        </p>
        <BackupNoticeList notices={notices} />
        <div className="flex flex-wrap gap-2">
          <button type="button" data-testid="import-backup" onClick={importBackup} disabled={importing} className={`flex items-center gap-2 ${secondaryButtonClass} disabled:opacity-60`}>
            {importing ? <Loader2 size={16} className="animate-spin" /> : <FolderOpen size={16} />}
            {importing ? 'Importing...' : 'Import External Backup (.zip)'}
          </button>
          <button type="button" data-testid="create-backup" onClick={createBackup} disabled={creating} className={`flex items-center gap-2 ${primaryButtonClass}`}>
            {creating ? <Loader2 size={16} className="animate-spin" /> : <Plus size={16} />}
            {creating ? 'Creating...' : 'Create Backup Now'}
          </button>
        </div>
        {map.last_backup_at && (
          <p className="text-sm text-ink">
            <bdi>
              Last backup successfully completed: <strong>{localTime(map.last_backup_at)}</strong>
            </bdi>
          </p>
        )}
        {backups.length === 0 ? (
          <div className="rounded-md border border-dashed border-line p-6 text-center text-sm text-ink-soft" data-testid="no-backups">
            <p>
              <bdi>No backup files found in local storage.</bdi>
            </p>
            <p className="mt-1 text-xs">
              <bdi>Click "Create Backup Now" to create a local snapshot or "Import External Backup" to restore from USB.</bdi>
            </p>
          </div>
        ) : (
          <ul className="divide-y divide-line rounded-md border border-line" data-testid="backup-list">
            {backups.map((b) => (
              <li key={b.filename} data-backup={b.filename} className="flex flex-wrap items-center justify-between gap-3 p-3">
                <div className="flex min-w-0 items-center gap-3">
                  <Database size={18} className="shrink-0 text-brand" />
                  <div className="min-w-0">
                    <p className="truncate text-sm font-semibold text-ink">
                      <bdi>{b.filename}</bdi> <span className="ms-1 rounded bg-brand-light px-1.5 py-0.5 text-[10px] font-bold text-brand">ZIP</span>
                    </p>
                    <p className="text-xs text-ink-soft">
                      <bdi>
                        {sizeInMegabytes(b.size_bytes)} MB • Created: {localTime(b.created_at)}
                      </bdi>
                    </p>
                  </div>
                </div>
                <div className="flex items-center gap-2">
                  <button type="button" onClick={() => exportBackup(b.filename)} className={`flex items-center gap-1 ${secondaryButtonClass}`}>
                    <Download size={14} /> Export ZIP
                  </button>
                  <button
                    type="button"
                    data-action="restore"
                    onClick={() => restoreBackup(b.filename)}
                    disabled={restoring === b.filename}
                    className={`flex items-center gap-1 ${secondaryButtonClass} disabled:opacity-60`}
                  >
                    {restoring === b.filename ? <Loader2 size={14} className="animate-spin" /> : <RotateCcw size={14} />}
                    {restoring === b.filename ? 'Restoring...' : 'Restore'}
                  </button>
                  <button
                    type="button"
                    data-action="delete"
                    title="Delete Backup"
                    aria-label="Delete Backup"
                    onClick={() => deleteBackup(b.filename)}
                    className="rounded-md p-2 text-red-600 hover:bg-red-50"
                  >
                    <Trash2 size={16} />
                  </button>
                </div>
              </li>
            ))}
          </ul>
        )}
      </Section>
    </div>
  );
}
