import { shellBridge } from './bridge';
import { isLocalCommand, withNetworkKeys, type CommandArgs, type CommandName, type CommandResult, type NoArgs } from './commands';
import { isClientTerminal, isNetworkKey, NETWORK_KEYS, readNetworkSetting, writeNetworkSetting } from './networkStorage';
import { isServerCsvExport, writeServerCsv } from './serverCsvExport';
import { authorizationHeaders, dropSessionToken, readSessionToken, sessionEnded, takeSessionToken } from './serverSession';

type RawArgs = Record<string, unknown>;

/** The arguments parameter of a call: optional when the command needs none. */
type ArgsParameter<C extends CommandName> = NoArgs extends CommandArgs<C> ? [args?: CommandArgs<C>] : [args: CommandArgs<C>];

export const NOT_IN_SHELL_TEXT = 'Native commands are only available inside the Sudvance application';
export const SERVER_IP_MISSING_TEXT =
  'Local Network Client: Server IP is not configured. Please go to Settings -> Network Settings to configure it.';

/**
 * Runs a native command of the command map (commands.ts) and resolves with
 * its decoded JSON result. The arguments are checked against the map and sent
 * with their network keys beside the page's keys (`withNetworkKeys`).
 *
 * On this terminal the rejection is the command's error text (a string); on a
 * client terminal it is an Error whose message is the server's text. Commands
 * marked `local` in the map (the version, first run, the network server, the
 * shell's file and window commands) stay on this terminal in client mode.
 */
export async function callCommand<C extends CommandName>(cmd: C, ...[args]: ArgsParameter<C>): Promise<CommandResult<C>> {
  const bridge = shellBridge();
  if (!bridge) throw NOT_IN_SHELL_TEXT;
  const sent = args === undefined ? undefined : withNetworkKeys(cmd, args as RawArgs);
  if (isClientTerminal() && !isLocalCommand(cmd)) {
    return (await clientRoute(cmd, sent)) as CommandResult<C>;
  }
  return (await bridge.invoke(cmd, sent ?? {})) as CommandResult<C>;
}

/** Runs a command on this terminal whatever its network role (the network tab's own writes). */
export async function callOnThisTerminal<C extends CommandName>(cmd: C, ...[args]: ArgsParameter<C>): Promise<CommandResult<C>> {
  const bridge = shellBridge();
  if (!bridge) throw NOT_IN_SHELL_TEXT;
  return (await bridge.invoke(cmd, args === undefined ? {} : withNetworkKeys(cmd, args as RawArgs))) as CommandResult<C>;
}

/** Ends this terminal's session with its server terminal, if it has one; never rejects. */
export async function signOutOfServer(): Promise<void> {
  if (!readSessionToken()) return;
  try {
    if (isClientTerminal()) await forwardToServer('logout');
  } catch (error) {
    console.error('Failed to sign out of the server:', error);
  }
  dropSessionToken();
}

async function clientRoute(cmd: string, args: RawArgs | undefined): Promise<unknown> {
  if (isServerCsvExport(cmd)) return writeServerCsv(cmd, args ?? {});
  switch (cmd) {
    case 'get_settings': {
      let settings: Record<string, unknown> = {};
      try {
        const answer = await forwardToServer(cmd, args);
        if (answer && typeof answer === 'object' && !Array.isArray(answer)) settings = answer as Record<string, unknown>;
      } catch (error) {
        console.error('Failed to fetch settings from server:', error);
      }
      for (const key of NETWORK_KEYS) settings[key] = readNetworkSetting(key);
      return settings;
    }
    case 'update_setting': {
      const key = args?.key;
      if (typeof key === 'string' && isNetworkKey(key)) {
        writeNetworkSetting(key, String(args?.value ?? ''));
        return {};
      }
      return forwardToServer(cmd, args);
    }
    case 'update_settings': {
      const remaining: Record<string, unknown> = {};
      const settings = (args?.settings ?? {}) as Record<string, unknown>;
      for (const [key, value] of Object.entries(settings)) {
        if (isNetworkKey(key)) writeNetworkSetting(key, String(value ?? ''));
        else remaining[key] = value;
      }
      if (Object.keys(remaining).length === 0) return {};
      return forwardToServer(cmd, { settings: remaining });
    }
    default:
      return forwardToServer(cmd, args);
  }
}

/** How many times a call the server was too busy for (503) is sent again before its text is the rejection. */
export const BUSY_TRIES_AGAIN = 3;
/** The longest wait before a busy call is sent again, whatever its Retry-After says. */
const LONGEST_BUSY_WAIT_MS = 10_000;

/** The wait a busy answer's Retry-After asks (seconds), a second when it names none. */
function busyWaitMs(retryAfter: string | null): number {
  const seconds = Number(retryAfter);
  return Number.isFinite(seconds) && seconds >= 0 ? Math.min(seconds * 1000, LONGEST_BUSY_WAIT_MS) : 1000;
}

/**
 * Sends one command to the server terminal's invoke route, with this
 * terminal's session, and resolves with its JSON answer. A busy answer
 * (503: the server ran nothing of the call) is sent again after the wait its
 * Retry-After names, up to BUSY_TRIES_AGAIN times; then its sentence is the
 * rejection, never an empty answer.
 */
export async function forwardToServer(cmd: string, args?: RawArgs): Promise<unknown> {
  const answer = await (await askServer(cmd, args)).json();
  return cmd === 'login' ? takeSessionToken(answer) : answer;
}

/**
 * Sends one command as forwardToServer does and resolves with the server's
 * successful response, its body unread, for a caller that reads it as it
 * arrives; busy answers and refusals as forwardToServer's.
 */
export async function askServer(cmd: string, args?: RawArgs): Promise<Response> {
  const ip = readNetworkSetting('local_server_ip');
  const port = readNetworkSetting('local_server_port');
  if (!ip) throw new Error(SERVER_IP_MISSING_TEXT);
  const body = args === undefined ? { cmd } : { cmd, args };
  for (let tries = 0; ; tries++) {
    const response = await fetch(`http://${ip}:${port}/api/v1/invoke`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...authorizationHeaders() },
      body: JSON.stringify(body),
    });
    if (response.ok) return response;
    const text = await response.text();
    if (response.status === 503 && tries < BUSY_TRIES_AGAIN) {
      await new Promise((resolve) => setTimeout(resolve, busyWaitMs(response.headers.get('Retry-After'))));
      continue;
    }
    if (response.status === 401) sessionEnded(text);
    throw new Error(text || `Server returned status ${response.status}`);
  }
}
