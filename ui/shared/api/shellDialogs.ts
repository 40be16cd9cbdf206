import { shellBridge } from './bridge';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface FileDialogOptions {
  title?: string;
  filters?: FileFilter[];
  defaultPath?: string;
}

export const CSV_FILTERS: FileFilter[] = [{ name: 'CSV Files', extensions: ['csv'] }];

/** Sends a dialog message; rejects where the shell has no dialogs (a plain browser, the test host). */
async function showDialog(message: 'dialog.open' | 'dialog.save', options: FileDialogOptions): Promise<string | null> {
  const send = shellBridge()?.send;
  if (!send) throw new Error('File dialogs are only available inside the Sudvance application');
  const chosen = await send(message, { options });
  return typeof chosen === 'string' ? chosen : null;
}

/** The shell's open dialog for one file: its path, or null when cancelled. */
export const openFileDialog = (options: FileDialogOptions) => showDialog('dialog.open', options);

/** The shell's save dialog: the chosen path, or null when cancelled. */
export const saveFileDialog = (options: FileDialogOptions) => showDialog('dialog.save', options);
