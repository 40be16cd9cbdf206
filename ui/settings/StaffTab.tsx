import { useState, type FormEvent } from 'react';
import { KeyRound, Pencil, UserPlus } from 'lucide-react';
import { roleNamed } from '../shared/helpers/roles';
import { Dialog } from '../shared/ui/Dialog';
import { Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { ROLE_OPTIONS, withStoredValue } from './options';
import type { User } from '../shared/api/records';


export interface StaffFormValues {
  name: string;
  username: string;
  password: string;
  mobile: string;
  email: string;
  role: string;
  is_active: boolean;
}

interface Props {
  users: User[];
  /** Resolves true when the account was stored (the form then closes). */
  saveAccount: (edited: User | null, values: StaffFormValues) => Promise<boolean>;
  resetPassword: (user: User, password: string) => Promise<boolean>;
}

const ROLE_BADGE: Record<string, string> = {
  ADMIN: 'bg-amber-100 text-amber-800',
  MANAGER: 'bg-blue-100 text-blue-800',
  DRIVER: 'bg-indigo-100 text-indigo-800',
};

function initialValues(user: User | null): StaffFormValues {
  return user
    ? { name: user.name, username: user.username, password: '', mobile: user.mobile ?? '', email: user.email ?? '', role: user.role, is_active: user.is_active }
    : { name: '', username: '', password: '', mobile: '', email: '', role: 'CASHIER', is_active: true };
}

export function StaffTab({ users, saveAccount, resetPassword }: Props) {
  const [formOpen, setFormOpen] = useState(false);
  const [edited, setEdited] = useState<User | null>(null);
  const [values, setValues] = useState<StaffFormValues>(() => initialValues(null));
  const [resetTarget, setResetTarget] = useState<User | null>(null);
  const [newPassword, setNewPassword] = useState('');

  const openStaffForm = (user: User | null) => {
    setEdited(user);
    setValues(initialValues(user));
    setFormOpen(true);
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (await saveAccount(edited, values)) setFormOpen(false);
  };

  const submitReset = async (e: FormEvent) => {
    e.preventDefault();
    if (resetTarget && (await resetPassword(resetTarget, newPassword))) {
      setResetTarget(null);
      setNewPassword('');
    }
  };

  const set = (patch: Partial<StaffFormValues>) => setValues((v) => ({ ...v, ...patch }));

  return (
    <div className="rounded-lg border border-line bg-white p-5" data-testid="staff-tab">
      <div className="mb-4 flex items-center justify-between">
        <h2 className="text-sm font-bold text-ink">Operator Accounts &amp; Staff</h2>
        <button
          type="button"
          onClick={() => openStaffForm(null)}
          className="flex items-center gap-1.5 rounded-md bg-brand px-3 py-1.5 text-xs font-semibold text-white hover:bg-brand-dark"
        >
          <UserPlus size={14} /> Create Account
        </button>
      </div>
      <div className="overflow-x-auto">
        <table className="w-full text-sm">
          <thead>
            <tr className="border-b border-line text-start text-xs text-ink-soft">
              {['Name', 'Username', 'Role', 'Contact', 'Status', 'Actions'].map((h) => (
                <th key={h} className="px-2 py-2 text-start font-semibold">
                  {h}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {users.map((user) => (
              <tr key={user.id} data-username={user.username} className="border-b border-line last:border-0">
                <td className="px-2 py-2 text-ink">{user.name}</td>
                <td className="px-2 py-2 text-ink-soft">{user.username}</td>
                <td className="px-2 py-2">
                  <span className={`rounded px-2 py-0.5 text-[10px] font-bold ${ROLE_BADGE[roleNamed(user.role) ?? ''] ?? 'bg-gray-100 text-gray-700'}`}>{user.role}</span>
                </td>
                <td className="px-2 py-2 text-ink-soft">
                  <bdi>{user.mobile || user.email || '-'}</bdi>
                </td>
                <td className="px-2 py-2">
                  <span className={`rounded px-2 py-0.5 text-[10px] font-bold ${user.is_active ? 'bg-green-100 text-green-800' : 'bg-gray-100 text-gray-600'}`}>
                    {user.is_active ? 'Active' : 'Inactive'}
                  </span>
                </td>
                <td className="px-2 py-2">
                  <div className="flex gap-1">
                    <button type="button" title="Edit" onClick={() => openStaffForm(user)} className="rounded p-1 text-ink-soft hover:bg-page">
                      <Pencil size={14} />
                    </button>
                    <button type="button" title="Reset Password" onClick={() => setResetTarget(user)} className="rounded p-1 text-ink-soft hover:bg-page">
                      <KeyRound size={14} />
                    </button>
                  </div>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      {formOpen && (
        <Dialog title={edited ? `Edit Account: ${edited.name}` : 'Create Staff Account'} onClose={() => setFormOpen(false)}>
          <form onSubmit={submit} className="space-y-3 p-5">
            <Field label="Full Name">
              <input name="name" required value={values.name} onChange={(e) => set({ name: e.target.value })} className={inputClass} />
            </Field>
            {!edited && (
              <>
                <Field label="Username">
                  <input name="username" required value={values.username} onChange={(e) => set({ username: e.target.value })} className={inputClass} />
                </Field>
                <Field label="Password">
                  <input
                    name="password"
                    type="password"
                    required
                    value={values.password}
                    onChange={(e) => set({ password: e.target.value })}
                    className={inputClass}
                  />
                </Field>
              </>
            )}
            <Field label="Mobile Number">
              <input name="mobile" value={values.mobile} onChange={(e) => set({ mobile: e.target.value })} className={inputClass} />
            </Field>
            <Field label="Email Address">
              <input name="email" type="email" value={values.email} onChange={(e) => set({ email: e.target.value })} className={inputClass} />
            </Field>
            <Field label="Authorization Role">
              <select name="role" value={values.role} onChange={(e) => set({ role: e.target.value })} className={inputClass}>
                {withStoredValue(ROLE_OPTIONS, values.role).map((r) => (
                  <option key={r.value} value={r.value}>
                    {r.label}
                  </option>
                ))}
              </select>
            </Field>
            {edited && !edited.is_system && (
              <label className="flex items-center gap-2 text-sm text-ink">
                <input type="checkbox" name="is_active" checked={values.is_active} onChange={(e) => set({ is_active: e.target.checked })} />
                Account Active Status
              </label>
            )}
            <div className="flex justify-end gap-2 pt-2">
              <button type="button" onClick={() => setFormOpen(false)} className={secondaryButtonClass}>
                Cancel
              </button>
              <button type="submit" className={primaryButtonClass}>
                Save Account
              </button>
            </div>
          </form>
        </Dialog>
      )}

      {resetTarget && (
        <Dialog title={`Reset Password for ${resetTarget.name}`} onClose={() => setResetTarget(null)}>
          <form onSubmit={submitReset} className="space-y-3 p-5">
            <Field label="New password">
              <input
                name="newPassword"
                type="password"
                required
                placeholder="Enter secure password"
                value={newPassword}
                onChange={(e) => setNewPassword(e.target.value)}
                className={inputClass}
              />
            </Field>
            <div className="flex justify-end gap-2 pt-2">
              <button type="button" onClick={() => setResetTarget(null)} className={secondaryButtonClass}>
                Cancel
              </button>
              <button type="submit" className={primaryButtonClass}>
                Reset Password
              </button>
            </div>
          </form>
        </Dialog>
      )}
    </div>
  );
}
