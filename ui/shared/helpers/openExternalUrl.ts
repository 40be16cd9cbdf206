import { shellBridge } from '../api/bridge';

/** Opens an address in the default browser; never rejects. */
export async function openExternalUrl(url: string): Promise<void> {
  const send = shellBridge()?.send;
  if (send) {
    try {
      await send('shell.open_url', { url });
      return;
    } catch (error) {
      console.warn('Failed to open link with the system opener:', error);
    }
  }
  window.open(url, '_blank');
}
