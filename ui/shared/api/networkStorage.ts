/**
 * Each terminal's own network role lives in its browser storage, not in the
 * shared database: the three keys below, with their defaults.
 */
export const NETWORK_KEYS = ['local_network_mode', 'local_server_ip', 'local_server_port'] as const;
export type NetworkKey = (typeof NETWORK_KEYS)[number];

const DEFAULTS: Record<NetworkKey, string> = {
  local_network_mode: 'STANDALONE',
  local_server_ip: '',
  local_server_port: '7890',
};

export function isNetworkKey(key: string): key is NetworkKey {
  return (NETWORK_KEYS as readonly string[]).includes(key);
}

/** The stored value, or the key's default when absent or empty. */
export function readNetworkSetting(key: NetworkKey): string {
  let value: string | null = null;
  try {
    value = localStorage.getItem(key);
  } catch {
    // Unreadable storage behaves as empty storage.
  }
  return value || DEFAULTS[key];
}

export function writeNetworkSetting(key: NetworkKey, value: string): void {
  localStorage.setItem(key, value);
}

export function isClientTerminal(): boolean {
  return readNetworkSetting('local_network_mode') === 'CLIENT';
}
