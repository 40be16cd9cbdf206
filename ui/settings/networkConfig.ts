import { callCommand, callOnThisTerminal } from '../shared/api/callCommand';
import { isClientTerminal, writeNetworkSetting, type NetworkKey } from '../shared/api/networkStorage';

export type NetworkRole = 'STANDALONE' | 'SERVER' | 'CLIENT';

export const NETWORK_ROLES: { value: NetworkRole; label: string; description: string }[] = [
  {
    value: 'STANDALONE',
    label: 'Standalone Mode (Local Only)',
    description: 'Runs Sudvance locally on this machine only. No active network listener is created.',
  },
  {
    value: 'SERVER',
    label: 'Local Server Host (Share Database)',
    description: "Exposes this PC's SQLite database to other counter terminals on the same local network.",
  },
  {
    value: 'CLIENT',
    label: 'Local Client Counter (Connect to Server)',
    description: 'Connects to a running Server PC on your local Wi-Fi or Ethernet network to use its shared database.',
  },
];

export const DEFAULT_SERVER_PORT = 7890;

export const LEAVE_SERVER_WARNING =
  'WARNING: Changing the network mode from SERVER will STOP the local server. Any client devices connected to this machine will lose connection immediately. Are you sure you want to proceed?';
export const SERVER_UNREACHABLE_TEXT =
  'Failed to connect to the Server PC. Please make sure the Server IP and Port are correct, and the Server PC is running.';

/** The stored role, or STANDALONE when it is missing or not one of the three. */
export function roleOf(stored: string | undefined): NetworkRole {
  return NETWORK_ROLES.some((r) => r.value === stored) ? (stored as NetworkRole) : 'STANDALONE';
}

/**
 * The port a start or save uses: the leading whole number of the text (after
 * blanks and an optional sign); 7890 when there is none or it is 0. A number
 * out of range is passed on for the native command to refuse.
 */
export function serverPortNumber(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) || value === 0 ? DEFAULT_SERVER_PORT : value;
}

/** Asks the server's ping route at the address and port as typed; true when it is a Sudvance server. */
export async function testServerConnection(address: string, port: string): Promise<boolean> {
  try {
    const response = await fetch(`http://${address}:${port}/api/v1/ping`);
    if (!response.ok) return false;
    const body = await response.json();
    return body?.app === 'sudvance';
  } catch {
    return false;
  }
}

/** Prefixes the start's own text when the settings were saved but no server listens. */
export const SERVER_NOT_STARTED_TEXT = 'The network configuration was saved, but the local server could not start: ';

/**
 * Saves the terminal's role and starts or stops its own server to match, then
 * mirrors the three values into browser storage. A terminal that leaves
 * CLIENT also writes them to its own database, so that its next start reads
 * the new role. Rejects with the failing command's text, prefixed with
 * SERVER_NOT_STARTED_TEXT when the settings were saved but the server could
 * not start; a CLIENT role whose server does not answer rejects before
 * anything is saved.
 */
export async function saveNetworkConfig(
  role: NetworkRole,
  address: string,
  portText: string,
  test: (address: string, port: string) => Promise<boolean> = testServerConnection,
): Promise<Record<NetworkKey, string>> {
  if (role === 'CLIENT' && !(await test(address, portText))) throw SERVER_UNREACHABLE_TEXT;
  const values: Record<NetworkKey, string> = {
    local_network_mode: role,
    local_server_ip: address,
    local_server_port: portText,
  };
  const leavingClient = isClientTerminal() && role !== 'CLIENT';
  await callCommand('update_settings', { settings: values });
  if (leavingClient) await callOnThisTerminal('update_settings', { settings: values });
  if (role === 'SERVER') {
    try {
      await callCommand('start_network_server', { port: serverPortNumber(portText) });
    } catch (error) {
      throw `${SERVER_NOT_STARTED_TEXT}${String(error)}`;
    }
  } else await callCommand('stop_network_server');
  for (const [key, value] of Object.entries(values)) writeNetworkSetting(key as NetworkKey, value);
  return values;
}
