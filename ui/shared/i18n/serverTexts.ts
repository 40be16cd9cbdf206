/**
 * Texts of a server terminal's answers that the page shows in the reader's
 * language: the server's own English text → its key in the text tables.
 * Every other text is shown as it came.
 */
const SERVER_TEXT_KEYS = new Map<string, string>([['Sign in on this terminal to continue', 'auth.sign_in_to_continue']]);

/** `text` in the reader's language when it is one of the server's known texts. */
export function serverText(text: string, t: (key: string) => string): string {
  const key = SERVER_TEXT_KEYS.get(text);
  return key ? t(key) : text;
}
