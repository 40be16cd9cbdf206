import { callCommand } from './callCommand';
import { shellBridge, type WindowEvent } from './bridge';

/**
 * The page's own window. Inside the shell each operation goes through the
 * bridge's window messages; when those are missing or fail, the shell's window
 * commands do the job instead.
 */
async function windowOperation(
  message: string,
  fallbackCommand: 'minimize_app_window' | 'toggle_maximize_app_window' | 'close_app_window',
): Promise<void> {
  const send = shellBridge()?.send;
  if (send) {
    try {
      await send(message);
      return;
    } catch (error) {
      console.error(`Window operation ${message} failed:`, error);
    }
  }
  await callCommand(fallbackCommand);
}

export const minimizeWindow = () => windowOperation('window.minimize', 'minimize_app_window');
export const toggleMaximizeWindow = () => windowOperation('window.toggle_maximize', 'toggle_maximize_app_window');
export const closeWindow = () => windowOperation('window.close', 'close_app_window');

/** Whether the window is maximized, or null when the shell cannot tell. */
export async function isWindowMaximized(): Promise<boolean | null> {
  const send = shellBridge()?.send;
  if (!send) return null;
  try {
    return Boolean(await send('window.is_maximized'));
  } catch (error) {
    console.error('Could not ask whether the window is maximized:', error);
    return null;
  }
}

/** Subscribes to a window notification; the result unsubscribes. */
export function onWindowEvent(event: WindowEvent, listener: () => void): () => void {
  return shellBridge()?.on?.(event, listener) ?? (() => {});
}
