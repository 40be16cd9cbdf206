/**
 * The one seam between the page and the desktop shell.
 *
 * The shell (and the headless test host) injects `window.__QS_BRIDGE__` before
 * the page's scripts run. Its presence is how the page knows it runs inside
 * the shell.
 *
 *   invoke(cmd, args) -> Promise
 *     Runs a native command. Resolves with the command's JSON result already
 *     decoded (null for commands without a result); rejects with the command's
 *     error text as a plain string.
 *
 *   send(message, payload?) -> Promise   (optional)
 *     The shell's own messages, which are not commands of the command table:
 *       "window.is_maximized"   resolves true/false
 *       "window.minimize"
 *       "window.toggle_maximize"
 *       "window.close"          a close request, as the system's close button
 *       "window.start_drag"     starts moving the window with the pressed
 *                               left button
 *       "print.paper"           payload {form: "receipt" | "label" | "a4",
 *                               heightMm}: the paper of the next print
 *                               (WebKitGTK ignores @page sizes)
 *       "shell.open_url"        payload {url}: opens http, https, mailto
 *                               or tel addresses in the default browser;
 *                               rejects for anything else
 *       "start.progress"        resolves {ready, done, total}: whether the
 *                               start is done, and while the shop's
 *                               database is brought up to date, `done` of
 *                               `total` pieces of work finished; answered
 *                               while commands still wait for the start
 *     When absent, the page falls back to the shell commands
 *     `minimize_app_window`, `toggle_maximize_app_window`, `close_app_window`.
 *
 *   on(event, listener) -> unsubscribe   (optional)
 *     Window notifications: "resized", "close-requested" (any close request,
 *     before the shell acts on it) and "hidden-to-tray" (the close only hid
 *     the window; the page then drops its closing overlay).
 *
 * Drag region: the shell's own script moves the window when the left button
 * is pressed on an element marked `data-drag-region` (double click toggles
 * maximize); elements inside `data-no-drag-region` never start a move.
 */
export type WindowEvent = 'resized' | 'close-requested' | 'hidden-to-tray';

export interface QsBridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  send?(message: string, payload?: Record<string, unknown>): Promise<unknown>;
  on?(event: WindowEvent, listener: () => void): () => void;
}

declare global {
  interface Window {
    __QS_BRIDGE__?: QsBridge;
  }
}

/** The shell's bridge, or undefined when the page runs in a plain browser. */
export function shellBridge(): QsBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__QS_BRIDGE__;
}

export function isInsideShell(): boolean {
  return shellBridge() !== undefined;
}
