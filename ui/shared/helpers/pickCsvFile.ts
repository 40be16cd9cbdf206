import { callCommand } from '../api/callCommand';
import { CSV_FILTERS, openFileDialog } from '../api/shellDialogs';

/** The chosen CSV file's name (after its last / or \) and text, or null when cancelled. */
export async function pickCsvFile(): Promise<{ name: string; text: string } | null> {
  const path = await openFileDialog({ filters: CSV_FILTERS });
  if (!path) return null;
  const text = await callCommand('read_app_text_file', { path });
  return { name: path.split(/[/\\]/).pop() ?? path, text };
}
