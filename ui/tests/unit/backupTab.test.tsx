import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sizeInMegabytes } from '../../settings/BackupTab';
import { SettingsScreen } from '../../settings/SettingsScreen';
import type { BackupNotice } from '../../shared/api/records';
import { useAuthStore } from '../../shared/stores/useAuthStore';
import { useNavigationStore } from '../../shared/stores/useNavigationStore';
import { BACKUP_NOTICES } from './backupNoticeFixtures';
import { mountPoint, removeMountPoint } from './mountPoint';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const OLD = { filename: 'backup_20260718_120000.zip', size_bytes: 1048576, created_at: '2026-07-18T12:00:00+00:00' };
const NEW = { filename: 'backup_20260719_120000.zip', size_bytes: 2048, created_at: '2026-07-19T12:00:00+00:00' };
let settings: Record<string, string>;
let list: (typeof OLD)[];
let notices: BackupNotice[];
const invoke = vi.fn();
const send = vi.fn();
let root: Root;
let container: HTMLDivElement;

async function openTab(role = 'ADMIN') {
  useAuthStore.setState({ user: { id: 1, username: 'u', role, name: 'U', phone: null }, isAuthenticated: true });
  await act(async () => root.render(<SettingsScreen />));
  const tab = container.querySelector<HTMLElement>('[data-tab="backup"]');
  if (tab) await act(async () => tab.click());
}

async function click(element: Element | null) {
  await act(async () => (element as HTMLElement).click());
}

beforeEach(() => {
  settings = { backup_auto_enabled: 'false', backup_frequency: '' };
  list = [OLD];
  notices = [];
  invoke.mockReset().mockImplementation(async (cmd: string, args: Record<string, unknown>) => {
    if (cmd === 'get_settings') return { ...settings };
    if (cmd === 'list_backups') return [...list];
    if (cmd === 'list_users' || cmd === 'list_audit_logs') return [];
    if (cmd === 'get_backup_notices') return [...notices];
    if (cmd === 'backup_now') {
      list = [NEW, OLD];
      // A backup made settles the refused and the failed one.
      notices = notices.filter((n) => n.kind === 'copy_not_made');
      return NEW.filename;
    }
    if (cmd === 'delete_backup' && args.filename === 'locked.zip') throw 'Permission denied';
    if (cmd === 'upload_backup_to_gdrive' && settings.gdrive_email === 'broken@example.com') throw 'Google Drive upload failed: 500';
    return null;
  });
  send.mockReset();
  window.__QS_BRIDGE__ = { invoke, send };
  window.confirm = vi.fn(() => true);
  ({ container, root } = mountPoint());
});

afterEach(() => {
  removeMountPoint({ container, root });
});

describe('Backup tab', () => {
  it('is shown to administrators only', async () => {
    await openTab('CASHIER');
    expect(container.querySelector('[data-tab="backup"]')).toBeNull();
    expect(container.querySelector('[data-testid="backup-tab"]')).toBeNull();
  });

  it('shows the schedule controls only while auto-backup is ticked', async () => {
    await openTab();
    expect(container.querySelector('[name="backup_frequency"]')).toBeNull();
    await click(container.querySelector('[name="backup_auto_enabled"]'));
    const frequency = container.querySelector<HTMLSelectElement>('[name="backup_frequency"]')!;
    expect(frequency.selectedOptions[0].textContent).toBe('Daily (Every Day)');
    expect(container.querySelector('[name="backup_day_of_week"]')).toBeNull();
    expect(container.querySelector<HTMLInputElement>('[name="backup_time"]')!.value).toBe('23:00');
    expect(container.querySelector<HTMLInputElement>('[name="backup_close_to_tray"]')!.checked).toBe(true);
    expect(container.querySelector('[data-testid="save-settings"]')).not.toBeNull();
  });

  it('creates a backup, lists it and reloads the settings', async () => {
    await openTab();
    expect(container.textContent).toContain('1.00 MB • Created:');
    await click(container.querySelector('[data-testid="create-backup"]'));
    expect(invoke).toHaveBeenCalledWith('backup_now', { externalPath: '', external_path: '' });
    expect(container.textContent).toContain(`Backup created successfully: ${NEW.filename}`);
    const rows = [...container.querySelectorAll('[data-backup]')].map((row) => row.getAttribute('data-backup'));
    expect(rows).toEqual([NEW.filename, OLD.filename]);
  });

  it.each([
    ['shop@example.com', `Backup created & uploaded to Google Drive: ${NEW.filename}`],
    ['broken@example.com', `Backup created locally (${NEW.filename}), but cloud upload failed: Google Drive upload failed: 500`],
  ])('copies a new backup to the linked drive (%s)', async (email, banner) => {
    settings = { ...settings, gdrive_connected: 'true', gdrive_email: email };
    await openTab();
    await click(container.querySelector('[data-testid="create-backup"]'));
    expect(invoke).toHaveBeenCalledWith('upload_backup_to_gdrive', { filename: NEW.filename });
    expect(container.textContent).toContain(banner);
    expect(container.querySelectorAll('[data-backup]')).toHaveLength(2);
  });

  it('deletes a row without reloading the list, and restores with the filename', async () => {
    list = [NEW, OLD];
    await openTab();
    await click(container.querySelector(`[data-backup="${NEW.filename}"] [data-action="delete"]`));
    expect(invoke).toHaveBeenCalledWith('delete_backup', { filename: NEW.filename });
    expect(container.querySelector(`[data-backup="${NEW.filename}"]`)).toBeNull();
    expect(invoke.mock.calls.filter(([cmd]) => cmd === 'list_backups')).toHaveLength(1);
    await click(container.querySelector(`[data-backup="${OLD.filename}"] [data-action="restore"]`));
    expect(invoke).toHaveBeenCalledWith('restore_backup', { filename: OLD.filename });
    expect(container.textContent).toContain('System restored successfully! Reloading configuration data.');
  });

  it('calls nothing when the import dialog is cancelled', async () => {
    send.mockResolvedValue(null);
    await openTab();
    await click(container.querySelector('[data-testid="import-backup"]'));
    expect(send).toHaveBeenCalledWith('dialog.open', expect.objectContaining({ options: expect.anything() }));
    expect(invoke.mock.calls.some(([cmd]) => cmd === 'restore_from_file_path')).toBe(false);
    expect(container.querySelector('[role="alert"]')).toBeNull();
  });

  it('imports a chosen file after confirmation', async () => {
    send.mockResolvedValue('/media/usb/backup.zip');
    await openTab();
    await click(container.querySelector('[data-testid="import-backup"]'));
    expect(invoke).toHaveBeenCalledWith('restore_from_file_path', { filePath: '/media/usb/backup.zip' });
  });

  it('shows each backup that was not made, and its copy, until a backup settles it', async () => {
    notices = [...BACKUP_NOTICES];
    await openTab();
    const shown = () => [...container.querySelectorAll('[data-notice]')].map((n) => n.getAttribute('data-notice'));
    expect(shown()).toEqual(['refused', 'failed', 'copy_not_made']);
    for (const notice of BACKUP_NOTICES) expect(container.textContent).toContain(notice.text);
    expect(container.textContent).toContain('Backup failed');
    expect(container.textContent).toContain('Backup copy not made');
    await click(container.querySelector('[data-testid="create-backup"]'));
    expect(shown()).toEqual(['copy_not_made']);
  });

  it('opens on the backup tab when another screen asks for it, once', async () => {
    useNavigationStore.getState().openSettingsTab('backup');
    useAuthStore.setState({ user: { id: 1, username: 'u', role: 'ADMIN', name: 'U', phone: null }, isAuthenticated: true });
    await act(async () => root.render(<SettingsScreen />));
    expect(container.querySelector('[data-testid="backup-tab"]')).not.toBeNull();
    expect(useNavigationStore.getState().settingsTab).toBeNull();
    useNavigationStore.setState({ activeScreen: 'dashboard' });
  });

  it('formats sizes in mebibytes with two decimals', () => {
    expect(sizeInMegabytes(1048576)).toBe('1.00');
    expect(sizeInMegabytes(0)).toBe('0.00');
  });
});
