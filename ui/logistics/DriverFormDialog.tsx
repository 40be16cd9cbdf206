import { useState, type FormEvent } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { User } from '../shared/api/records';
import { Dialog } from '../shared/ui/Dialog';
import { FormFooter } from '../shared/ui/dialogParts';
import { Field, inputClass } from '../shared/ui/form';
import { useAlertedAction } from '../shared/ui/useDialogAction';
import { trimmedOrNull } from './scheduleLogic';

/**
 * Registers a driver account (role "DRIVER") or edits one; the username is
 * fixed once made. A failure is alerted and the dialog keeps its entries.
 */
export function DriverFormDialog({ driver, onSaved, onClose }: { driver: User | null; onSaved: () => void; onClose: () => void }) {
  const [name, setName] = useState(driver?.name ?? '');
  const [username, setUsername] = useState(driver?.username ?? '');
  const [password, setPassword] = useState('');
  const [mobile, setMobile] = useState(driver?.mobile ?? '');
  const [email, setEmail] = useState(driver?.email ?? '');
  const [active, setActive] = useState(driver?.is_active ?? true);
  const { busy, run } = useAlertedAction();

  const save = (e: FormEvent) => {
    e.preventDefault();
    if (!name.trim() || !username.trim()) {
      alert('Name and Username are required');
      return;
    }
    if (!driver && !password) {
      alert('Password is required for new driver accounts');
      return;
    }
    const saveDriver = () =>
      driver
        ? callCommand('update_user', {
            id: driver.id,
            name,
            mobile: trimmedOrNull(mobile),
            email: trimmedOrNull(email),
            role: 'DRIVER',
            isActive: active,
          })
        : callCommand('create_user', {
            name,
            username,
            passwordCleartext: password,
            mobile: trimmedOrNull(mobile),
            email: trimmedOrNull(email),
            role: 'DRIVER',
          });
    void run(saveDriver, onSaved, 'Error saving driver');
  };

  return (
    <Dialog title={driver ? 'Edit Driver Profile' : 'Register New Driver'} onClose={onClose}>
      <form onSubmit={save} className="space-y-3 p-5 text-sm">
        <Field label="Full Name *">
          <input name="driverName" value={name} onChange={(e) => setName(e.target.value)} className={inputClass} />
        </Field>
        <Field label="Username *">
          <input name="driverUsername" value={username} disabled={driver !== null} onChange={(e) => setUsername(e.target.value)} className={inputClass} />
        </Field>
        {!driver && (
          <Field label="Password *">
            <input name="driverPassword" type="password" value={password} onChange={(e) => setPassword(e.target.value)} className={inputClass} />
          </Field>
        )}
        <Field label="Mobile Number">
          <input name="driverMobile" value={mobile} onChange={(e) => setMobile(e.target.value)} className={inputClass} />
        </Field>
        <Field label="Email Address">
          <input name="driverEmail" type="email" value={email} onChange={(e) => setEmail(e.target.value)} className={inputClass} />
        </Field>
        {driver && (
          <label className="flex items-center gap-2 text-sm text-ink">
            <input type="checkbox" name="driverActive" checked={active} onChange={(e) => setActive(e.target.checked)} />
            Active Status
          </label>
        )}
        <FormFooter onCancel={onClose} busy={busy} submitLabel={busy ? 'Saving…' : 'Save Profile'} />
      </form>
    </Dialog>
  );
}
