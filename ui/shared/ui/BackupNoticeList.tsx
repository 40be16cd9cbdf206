import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { AlertTriangle } from 'lucide-react';
import { callCommand } from '../api/callCommand';
import type { BackupNotice } from '../api/records';

const HEADINGS: Record<BackupNotice['kind'], string> = {
  refused: 'Backup refused',
  failed: 'Backup failed',
  copy_not_made: 'Backup copy not made',
};

/** What the owner can do about each kind; a copy's own text already says it. */
const WAYS_FORWARD: Record<BackupNotice['kind'], string> = {
  refused: 'Mend what the message names, then click "Create Backup Now". Until then no new backup of the shop is made.',
  failed: 'Click "Create Backup Now" on the backup tab to try again at once.',
  copy_not_made: '',
};

function localTime(text: string): string {
  const time = new Date(text);
  return Number.isNaN(time.getTime()) ? text : time.toLocaleString();
}

const NOTICES_READ_EVERY_MS = 60_000;

/**
 * The notices of backups nobody watched (`get_backup_notices`), read when
 * the screen opens, every minute while it is shown, and through `reload`;
 * for an administrator only (`shown`), as the backups are theirs.
 */
export function useBackupNotices(shown = true) {
  const [notices, setNotices] = useState<BackupNotice[]>([]);
  const reload = useCallback(async () => {
    if (!shown) return setNotices([]);
    try {
      const answer = await callCommand('get_backup_notices');
      setNotices(Array.isArray(answer) ? answer : []);
    } catch {
      setNotices([]);
    }
  }, [shown]);
  useEffect(() => {
    void reload();
    if (!shown) return undefined;
    // The scheduler passes once a minute; what it tells is read as often.
    const timer = window.setInterval(() => void reload(), NOTICES_READ_EVERY_MS);
    return () => window.clearInterval(timer);
  }, [reload, shown]);
  return { notices, reload };
}

/** Each notice under its heading, with when it happened, what to do, and `action` below them all. */
export function BackupNoticeList({ notices, action }: { notices: BackupNotice[]; action?: ReactNode }) {
  if (notices.length === 0) return null;
  return (
    <div role="alert" data-testid="backup-notices" className="space-y-3 rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-900">
      {notices.map((notice) => (
        <div key={notice.kind} data-notice={notice.kind} className="flex gap-2">
          <AlertTriangle size={16} className="mt-0.5 shrink-0 text-red-600" />
          <div className="min-w-0 space-y-1">
            <p className="font-semibold">
              <bdi>
                {HEADINGS[notice.kind]} · {localTime(notice.at)}
              </bdi>
            </p>
            <p className="break-words">
              <bdi>{notice.text}</bdi>
            </p>
            {WAYS_FORWARD[notice.kind] && (
              <p className="text-xs">
                <bdi>{WAYS_FORWARD[notice.kind]}</bdi>
              </p>
            )}
          </div>
        </div>
      ))}
      {action}
    </div>
  );
}
