/**
 * The sign-in session of a client terminal with its server terminal.
 *
 * A `login` forwarded to the server answers the account together with a
 * `session_token`; the terminal keeps the token in browser storage (its own
 * origin only) and sends it as `Authorization: Bearer …` on every later
 * forwarded call. An answer 401 means the server no longer knows the
 * session: the token is dropped and the listeners (the auth store) show the
 * sign-in screen with the server's text, which says why ("This account has
 * been deactivated", "Your role was changed; sign in again", "The server was
 * restarted; sign in again", ...).
 */
export const SESSION_TOKEN_KEY = 'lan_session_token';

type EndedListener = (reason: string) => void;

const endedListeners = new Set<EndedListener>();

export function readSessionToken(): string {
  try {
    return localStorage.getItem(SESSION_TOKEN_KEY) ?? '';
  } catch {
    return '';
  }
}

export function authorizationHeaders(): Record<string, string> {
  const token = readSessionToken();
  return token ? { Authorization: `Bearer ${token}` } : {};
}

/** Keeps the token of a forwarded `login` answer and hands back the account without it. */
export function takeSessionToken(answer: unknown): unknown {
  if (!answer || typeof answer !== 'object' || Array.isArray(answer)) return answer;
  const { session_token: token, ...account } = answer as Record<string, unknown>;
  if (typeof token === 'string' && token) localStorage.setItem(SESSION_TOKEN_KEY, token);
  return account;
}

export function dropSessionToken(): void {
  localStorage.removeItem(SESSION_TOKEN_KEY);
}

/** The server refused the session, saying why: forget it and tell the listeners. */
export function sessionEnded(reason: string): void {
  dropSessionToken();
  for (const listener of endedListeners) listener(reason);
}

/** Subscribes to the end of the session and its reason; the result unsubscribes. */
export function onSessionEnded(listener: EndedListener): () => void {
  endedListeners.add(listener);
  return () => endedListeners.delete(listener);
}
