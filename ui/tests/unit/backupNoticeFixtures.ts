import type { BackupNotice } from '../../shared/api/records';

/** One notice of each kind, as get_backup_notices answers them. */
export const BACKUP_NOTICES: BackupNotice[] = [
  {
    kind: 'refused',
    text: 'The scheduled backup was refused. Nothing was backed up: a restore of this backup would be refused. Cause: table "expenses", column "expense_date": "soon" is not a date (the row with id 3)',
    at: '2026-07-20T19:00:00+00:00',
  },
  {
    kind: 'failed',
    text: 'The scheduled backup failed, and is tried again every minute. The disk is full, so nothing was backed up. Free some space on the disk and try again.',
    at: '2026-07-20T19:01:00+00:00',
  },
  {
    kind: 'copy_not_made',
    text: 'The backup "backup_20260720_230000.zip" was made, but no copy was put in "/media/usb": that folder does not exist. Plug in the drive that holds it, or create the folder; the next backup is copied there.',
    at: '2026-07-20T19:02:00+00:00',
  },
];
