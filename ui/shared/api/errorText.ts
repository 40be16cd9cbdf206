/**
 * The text a screen shows for a failed call. On this terminal a command
 * rejects with its own text, shown as it is; a call forwarded to a server
 * terminal rejects with an Error carrying the server's text, shown with the
 * "Error: " its text form starts with, so a client terminal's messages can be
 * told apart.
 */
export function errorText(error: unknown): string {
  return String(error);
}

