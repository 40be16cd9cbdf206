import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DriveCard, POLL_INTERVAL_MS } from '../../settings/DriveCard';
import type { SettingsMap } from '../../shared/api/records';
import { mountPoint, removeMountPoint } from './mountPoint';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const LINKED: SettingsMap = { gdrive_connected: 'true', gdrive_email: 'shop@example.com' };
const invoke = vi.fn();
const props = {
  replaceSettings: vi.fn(),
  setBackups: vi.fn(),
  showError: vi.fn(),
  showSuccess: vi.fn(),
};
let root: Root;
let container: HTMLDivElement;
let stored: SettingsMap;

function answer(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  invoke.mockImplementation(async (cmd: string, args: Record<string, unknown>) => {
    if (overrides[cmd]) return overrides[cmd](args);
    switch (cmd) {
      case 'get_gdrive_auth_url':
        return 'https://accounts.example/o/oauth2/v2/auth?state=s';
      case 'link_gdrive_account':
        stored = { ...LINKED };
        return 'shop@example.com';
      case 'get_settings':
        return { ...stored };
      case 'backup_now':
        return 'backup_20260101_230000.zip';
      case 'upload_backup_to_gdrive':
        stored = { ...stored, last_gdrive_sync_at: '2026-01-01T23:00:05+00:00' };
        return 'file-1';
      case 'list_backups':
        return [{ filename: 'backup_20260101_230000.zip', size_bytes: 1048576, created_at: '2026-01-01T23:00:00+00:00' }];
      case 'unlink_gdrive_account':
        stored = { gdrive_connected: 'false', gdrive_email: '' };
        return null;
      default:
        throw `unexpected ${cmd}`;
    }
  });
}

async function render(map: SettingsMap) {
  await act(async () => root.render(<DriveCard map={map} {...props} />));
}

const text = () => container.textContent ?? '';
const calls = () => invoke.mock.calls.map(([cmd]) => cmd);
async function click(selector: string) {
  await act(async () => container.querySelector<HTMLElement>(selector)!.click());
}
function typeCode(value: string) {
  const input = container.querySelector<HTMLInputElement>('[name="gdrive_code"]')!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

beforeEach(() => {
  stored = {};
  invoke.mockReset();
  answer();
  for (const spy of Object.values(props)) spy.mockReset();
  window.__QS_BRIDGE__ = { invoke };
  vi.spyOn(window, 'open').mockReturnValue(null);
  ({ container, root } = mountPoint());
});

afterEach(() => {
  removeMountPoint({ container, root });
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('DriveCard', () => {
  it('shows the link state from the settings copy', async () => {
    await render({});
    expect(text()).toContain('Not Linked');
    expect(text()).toContain('Connect Google Drive via Google OAuth2');
    await render(LINKED);
    expect(text()).toContain(' Connected');
    expect(text()).toContain("Linked to Google Drive (shop@example.com). Automated ZIP backups are uploaded to Google Drive folder 'Sudvance_Backups'.");
    await render({ ...LINKED, gdrive_email: '', last_gdrive_sync_at: '2026-01-01T23:00:05+00:00' });
    expect(text()).toContain(`Linked to Google Drive (Cloud Drive). Last cloud upload: ${new Date('2026-01-01T23:00:05+00:00').toLocaleString()}`);
    expect(container.querySelector('[data-testid="sync-drive"]')).not.toBeNull();
  });

  it('connect opens the sign-in page and the dialog; a pasted code links, backs up and uploads', async () => {
    await render({});
    await click('[data-testid="connect-drive"]');
    expect(window.open).toHaveBeenCalledWith('https://accounts.example/o/oauth2/v2/auth?state=s', '_blank');
    expect(container.querySelector('[role="dialog"]')).not.toBeNull();
    expect(container.querySelector<HTMLButtonElement>('[data-testid="link-drive"]')!.disabled).toBe(true);
    typeCode('  4/0AX-code \n');
    await click('[data-testid="link-drive"]');
    expect(calls()).toEqual(['get_gdrive_auth_url', 'link_gdrive_account', 'get_settings', 'backup_now', 'upload_backup_to_gdrive', 'list_backups']);
    expect(invoke.mock.calls[1][1]).toEqual({ code: '4/0AX-code' });
    expect(invoke.mock.calls[4][1]).toEqual({ filename: 'backup_20260101_230000.zip' });
    expect(props.replaceSettings).toHaveBeenCalledWith(LINKED);
    expect(props.showSuccess).toHaveBeenCalledWith(
      "Google Drive linked successfully to shop@example.com! Initial backup uploaded to folder 'Sudvance_Backups' in Google Drive.",
    );
    expect(container.querySelector('[role="dialog"]')).toBeNull();
  });

  it('a refused code stays in the dialog; a failed upload after the link reaches the banner', async () => {
    answer({ link_gdrive_account: () => Promise.reject('Google OAuth exchange failed: HTTP status 400 from https://x/token') });
    await render({});
    await click('[data-testid="connect-drive"]');
    typeCode('bad');
    await click('[data-testid="link-drive"]');
    expect(container.querySelector('[role="dialog"] [role="alert"]')?.textContent).toBe(
      'Google OAuth exchange failed: HTTP status 400 from https://x/token',
    );

    answer({ upload_backup_to_gdrive: () => Promise.reject('Google Drive upload failed: HTTP status 500 from https://x') });
    typeCode('good');
    await click('[data-testid="link-drive"]');
    expect(container.querySelector('[role="dialog"]')).toBeNull();
    expect(props.showError).toHaveBeenCalledWith('Google Drive upload failed: HTTP status 500 from https://x');
  });

  it('while the dialog is open, a link finished in the browser closes it without a backup', async () => {
    vi.useFakeTimers();
    await render({});
    await click('[data-testid="connect-drive"]');
    await act(async () => vi.advanceTimersByTime(POLL_INTERVAL_MS));
    expect(container.querySelector('[role="dialog"]')).not.toBeNull();
    stored = { ...LINKED };
    await act(async () => vi.advanceTimersByTime(POLL_INTERVAL_MS));
    expect(container.querySelector('[role="dialog"]')).toBeNull();
    expect(props.showSuccess).toHaveBeenCalledWith('Google Drive linked successfully to shop@example.com!');
    expect(props.setBackups).toHaveBeenCalled();
    expect(calls()).not.toContain('backup_now');
    expect(calls()).not.toContain('upload_backup_to_gdrive');
    // Closed: no more polls.
    const polls = calls().length;
    await act(async () => vi.advanceTimersByTime(POLL_INTERVAL_MS * 3));
    expect(calls().length).toBe(polls);
  });

  it('sync shows its steps while it runs, and unlink asks first', async () => {
    let finishUpload: (id: string) => void = () => {};
    answer({ upload_backup_to_gdrive: () => new Promise((done) => (finishUpload = done)) });
    stored = { ...LINKED };
    await render(LINKED);
    await click('[data-testid="sync-drive"]');
    expect(container.querySelector('[data-testid="drive-progress"]')?.textContent).toContain(
      'Uploading backup_20260101_230000.zip to Google Drive...',
    );
    expect(text()).toContain('Syncing...');
    await act(async () => finishUpload('file-2'));
    expect(props.showSuccess).toHaveBeenLastCalledWith(
      'Backup snapshot (backup_20260101_230000.zip) created and uploaded directly to Google Drive for shop@example.com!',
    );
    expect(container.querySelector('[data-testid="drive-progress"]')).toBeNull();

    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    await click('[data-testid="unlink-drive"]');
    expect(confirm).toHaveBeenCalledWith('Are you sure you want to unlink Google Drive (shop@example.com)?');
    expect(calls()).not.toContain('unlink_gdrive_account');
    confirm.mockReturnValue(true);
    await click('[data-testid="unlink-drive"]');
    expect(calls().slice(-2)).toEqual(['unlink_gdrive_account', 'get_settings']);
    expect(props.showSuccess).toHaveBeenLastCalledWith('Google Drive unlinked successfully.');
  });
});
