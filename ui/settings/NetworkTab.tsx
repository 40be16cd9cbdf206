import { useState } from 'react';
import { Loader2, Save } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import { Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import {
  LEAVE_SERVER_WARNING,
  NETWORK_ROLES,
  roleOf,
  saveNetworkConfig,
  serverPortNumber,
  testServerConnection,
  type NetworkRole,
} from './networkConfig';
import type { SettingsMap } from '../shared/api/records';

interface NetworkTabProps {
  /** The stored settings as the screen loaded them (a client terminal's own three keys included). */
  stored: SettingsMap;
  /** Whether this terminal's server runs, as last asked. */
  running: boolean;
  setRunning: (running: boolean) => void;
  saving: boolean;
  setSaving: (saving: boolean) => void;
  showError: (text: string | null) => void;
  /** Shows a success banner for a while; null clears it. */
  showSuccess: (text: string | null) => void;
  /** A save succeeded: the three values are now the stored ones. */
  onSaved: (values: SettingsMap) => void;
}

type TestResult = 'success' | 'failed' | null;

/** The terminal's role in the shop's network, its own server and the connection test. */
export function NetworkTab({ stored, running, setRunning, saving, setSaving, showError, showSuccess, onSaved }: NetworkTabProps) {
  const [role, setRole] = useState<NetworkRole>(roleOf(stored.local_network_mode));
  const [port, setPort] = useState(stored.local_server_port || '7890');
  const [address, setAddress] = useState(stored.local_server_ip ?? '');
  const [testing, setTesting] = useState(false);
  const [testResult, setTestResult] = useState<TestResult>(null);

  const refreshStatus = async () => {
    try {
      setRunning(Boolean(await callCommand('get_network_server_status')));
    } catch (error) {
      console.error('Failed to check server status:', error);
    }
  };

  const runTest = async (testAddress: string, testPort: string) => {
    setTesting(true);
    setTestResult(null);
    const ok = await testServerConnection(testAddress, testPort);
    setTestResult(ok ? 'success' : 'failed');
    setTesting(false);
    return ok;
  };

  const control = async (start: boolean) => {
    showError(null);
    try {
      if (start) await callCommand('start_network_server', { port: serverPortNumber(port) });
      else await callCommand('stop_network_server');
      await refreshStatus();
      showSuccess(start ? 'Local server started successfully!' : 'Local server stopped.');
    } catch (error) {
      showError(errorText(error));
      await refreshStatus();
    }
  };

  const save = async () => {
    if ((stored.local_network_mode || 'OFF') === 'SERVER' && role !== 'SERVER' && !window.confirm(LEAVE_SERVER_WARNING)) return;
    setSaving(true);
    showError(null);
    showSuccess(null);
    try {
      onSaved(await saveNetworkConfig(role, address, port, runTest));
      await refreshStatus();
      showSuccess('Network configuration saved successfully!');
    } catch (error) {
      showError(errorText(error));
      await refreshStatus();
    }
    setSaving(false);
  };

  const changeClientField = (set: (value: string) => void) => (value: string) => {
    set(value);
    setTestResult(null);
  };

  return (
    <section className="space-y-5 rounded-lg border border-line bg-white p-5" data-testid="network-tab">
      <h2 className="text-sm font-bold text-ink">Local Network Mode (Multi-Device LAN)</h2>
      <Field label="Network Role">
        <select
          name="local_network_mode"
          value={role}
          onChange={(e) => {
            setRole(e.target.value as NetworkRole);
            setTestResult(null);
          }}
          className={inputClass}
        >
          {NETWORK_ROLES.map((r) => (
            <option key={r.value} value={r.value}>
              {r.label}
            </option>
          ))}
        </select>
      </Field>
      <p className="text-xs text-ink-soft">
        <bdi>{NETWORK_ROLES.find((r) => r.value === role)?.description}</bdi>
      </p>

      {role === 'SERVER' && (
        <div className="space-y-4 rounded-md border border-line p-4" data-testid="server-panel">
          <Field label="Host Server Port">
            <input name="server_port" type="number" value={port} onChange={(e) => setPort(e.target.value)} className={inputClass} />
          </Field>
          <div className="flex items-center gap-2 text-sm">
            <span className="font-semibold text-ink-soft">Server Status</span>
            {running ? (
              <span data-testid="server-status" className="flex items-center gap-1.5 rounded-full bg-green-100 px-2.5 py-0.5 text-xs font-bold text-green-700">
                <span className="h-2 w-2 animate-pulse rounded-full bg-green-500" />
                Running
              </span>
            ) : (
              <span data-testid="server-status" className="rounded-full bg-amber-100 px-2.5 py-0.5 text-xs font-bold text-amber-700">
                Offline
              </span>
            )}
          </div>
          <div className="flex gap-2">
            <button type="button" className={primaryButtonClass} onClick={() => control(true)}>
              Start Server
            </button>
            <button type="button" className={secondaryButtonClass} onClick={() => control(false)}>
              Stop Server
            </button>
          </div>
          <div className="text-xs text-ink-soft">
            <p className="font-semibold">How to connect client counters:</p>
            <ol className="mt-1 list-decimal space-y-1 ps-5">
              <li>Ensure this server PC and all client PCs are on the same local router network (Wi-Fi or LAN cable).</li>
              <li>
                Find this PC's local IP address (open a terminal and type <code>hostname -I</code>).
              </li>
              <li>Under Client settings on other PCs, input this IP address and the port configured above.</li>
            </ol>
          </div>
        </div>
      )}

      {role === 'CLIENT' && (
        <div className="space-y-4 rounded-md border border-line p-4" data-testid="client-panel">
          <Field label="Server Host IP Address">
            <input
              name="local_server_ip"
              value={address}
              placeholder="e.g. 192.168.1.100"
              onChange={(e) => changeClientField(setAddress)(e.target.value)}
              className={inputClass}
            />
          </Field>
          <Field label="Server Host Port">
            <input name="client_port" value={port} onChange={(e) => changeClientField(setPort)(e.target.value)} className={inputClass} />
          </Field>
          <button
            type="button"
            className={`${secondaryButtonClass} flex items-center gap-2 disabled:opacity-60`}
            disabled={testing || !address.trim()}
            onClick={() => runTest(address, port)}
          >
            {testing && <Loader2 size={14} className="animate-spin" />}
            {testing ? 'Testing...' : 'Test Connection'}
          </button>
          {testResult === 'success' && <p className="text-sm text-green-700">Connected to Server successfully!</p>}
          {testResult === 'failed' && (
            <p className="text-sm text-red-600">
              <bdi>Connection failed. Host is unreachable.</bdi>
            </p>
          )}
        </div>
      )}

      <button type="button" data-testid="save-network" disabled={saving} onClick={save} className={`${primaryButtonClass} flex items-center gap-2`}>
        {saving ? <Loader2 size={16} className="animate-spin" /> : <Save size={16} />}
        {saving ? 'Saving Configuration...' : 'Save Network Configuration'}
      </button>
    </section>
  );
}
