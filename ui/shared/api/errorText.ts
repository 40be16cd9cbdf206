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


// The core's texts for refusals that have no words of their own.
const UNTOLD_REFUSALS = [/^Query is not read-only$/, /^Query returned no rows$/, /^UNIQUE constraint failed: /, /^FOREIGN KEY constraint failed$/];

/**
 * `errorText` of a refusal, led by the screen's plain `sentence` when the
 * command's own text says nothing to a person ("Query is not read-only");
 * that text follows in parentheses for whoever looks into it.
 */
export function refusalText(error: unknown, sentence: string): string {
  const text = errorText(error);
  const own = error instanceof Error ? error.message : text;
  return UNTOLD_REFUSALS.some((pattern) => pattern.test(own)) ? `${sentence} (${text})` : text;
}
