import { X } from 'lucide-react';
import { useState } from 'react';
import { callCommand } from '../shared/api/callCommand';
import type { Customer } from '../shared/api/records';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';

const TYPES = ['Regular', 'VIP', 'Corporate', 'Walk-in'];

/** Why a mobile is refused, or null: "+" then the country code and digits (blanks, hyphens, brackets allowed). */
export function mobileProblem(mobile: string, label: 'Mobile number' | 'Alternate mobile'): string | null {
  const trimmed = mobile.trim();
  if (!trimmed.startsWith('+')) return `${label} must start with '+' followed by the country code (e.g. +971 or +91).`;
  if (!/^\+\d/.test(trimmed.replace(/[\s()-]/g, ''))) return `${label} must contain valid digits after the country code prefix.`;
  return null;
}

function mobilePlaceholder(symbol: string): string {
  if (symbol === '₹' || symbol === 'INR') return '+91 xxxxxxxxxx';
  if (symbol === 'SAR') return '+966 xxxxxxxxx';
  return '+971 xxxxxxxxx';
}

interface Props {
  customer?: Customer;
  initialMobile?: string;
  onClose: () => void;
  onSaved: (customer: Customer) => void;
  onDeleteRequested?: (customer: Customer) => void;
}

/** Adds or edits one customer through `save_customer`; warns before a second customer with the same mobile. */
export function CustomerForm({ customer, initialMobile, onClose, onSaved, onDeleteRequested }: Props) {
  const symbol = useCompanyStore((s) => s.currencySymbol);
  const userId = useAuthStore((s) => s.user?.id ?? 1);
  const [fields, setFields] = useState({
    name: customer?.name ?? '',
    mobile: customer?.mobile ?? initialMobile ?? '',
    alternate_mobile: customer?.alternate_mobile ?? '',
    email: customer?.email ?? '',
    address: customer?.address ?? '',
    area: customer?.area ?? '',
    customer_type: customer?.customer_type || 'Regular',
    notes: customer?.notes ?? '',
    opening_balance: '',
  });
  const [saving, setSaving] = useState(false);
  const [duplicate, setDuplicate] = useState(false);
  const [error, setError] = useState('');
  const set = (key: keyof typeof fields) => (e: { target: { value: string } }) => setFields((f) => ({ ...f, [key]: e.target.value }));
  const optional = (text: string) => (text === '' ? null : text);

  const save = async (ignoreDuplicate: boolean) => {
    const name = fields.name.trim();
    const mobile = fields.mobile.trim();
    if (!name || !mobile) return setError('Name and mobile are required.');
    const problem =
      mobileProblem(mobile, 'Mobile number') ?? (fields.alternate_mobile.trim() ? mobileProblem(fields.alternate_mobile, 'Alternate mobile') : null);
    if (problem) return setError(problem);
    const balance = Number.parseFloat(fields.opening_balance);
    const openingCents = customer ? 0 : Number.isFinite(balance) ? Math.round(balance * 100) : 0;
    const typed = {
      name,
      mobile,
      alternate_mobile: optional(fields.alternate_mobile),
      email: optional(fields.email),
      address: optional(fields.address),
      area: optional(fields.area),
      customer_type: fields.customer_type,
      notes: optional(fields.notes),
    };
    setSaving(true);
    setError('');
    try {
      const result = await callCommand('save_customer', {
        input: {
          ...(customer ? { id: customer.id } : {}),
          ...typed,
          ...(customer ? {} : { opening_balance_cents: openingCents }),
          ignore_duplicate_mobile: ignoreDuplicate,
          created_by: userId,
        },
      });
      if (result.duplicate_mobile_warning && !ignoreDuplicate) {
        setDuplicate(true);
        return;
      }
      onSaved({
        id: result.id,
        customer_code: result.customer_code,
        ...typed,
        is_system: false,
        is_active: true,
        opening_balance_cents: openingCents,
        outstanding_balance_cents: openingCents,
        created_at: new Date().toISOString(),
      });
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4" role="dialog" aria-label="Customer">
      <form
        className="max-h-full w-full max-w-lg overflow-y-auto rounded-xl bg-white p-5 shadow-xl"
        onSubmit={(e) => {
          e.preventDefault();
          void save(false);
        }}
      >
        <div className="mb-3 flex items-center justify-between">
          <h2 className="text-lg font-bold text-ink">{customer ? 'Edit Customer' : 'Add New Customer'}</h2>
          <button type="button" aria-label="Close" onClick={onClose} className="text-ink-soft hover:text-ink">
            <X className="h-5 w-5" />
          </button>
        </div>
        {duplicate && (
          <div role="alert" className="mb-3 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
            <p className="font-bold">Duplicate Mobile Number</p>
            <p>
              A customer with mobile <b>{fields.mobile.trim()}</b> already exists. Do you want to create anyway?
            </p>
            <div className="mt-2 flex gap-2">
              <button type="button" className={primaryButtonClass} disabled={saving} onClick={() => void save(true)}>
                Create Anyway
              </button>
              <button type="button" className={secondaryButtonClass} onClick={() => setDuplicate(false)}>
                Cancel
              </button>
            </div>
          </div>
        )}
        <div className="grid gap-3 md:grid-cols-2">
          <Field label="Full Name *">
            <input name="name" className={inputClass} value={fields.name} placeholder="Mohammed Al Farsi" onChange={set('name')} />
          </Field>
          <Field label="Mobile *">
            <input name="mobile" className={inputClass} value={fields.mobile} placeholder={mobilePlaceholder(symbol)} onChange={set('mobile')} />
          </Field>
          <Field label="Alternate Mobile">
            <input name="alternate_mobile" className={inputClass} value={fields.alternate_mobile} placeholder="Optional" onChange={set('alternate_mobile')} />
          </Field>
          <Field label="Email">
            <input name="email" className={inputClass} value={fields.email} placeholder="customer@example.com" onChange={set('email')} />
          </Field>
          <Field label="Customer Type">
            <select name="customer_type" className={inputClass} value={fields.customer_type} onChange={set('customer_type')}>
              {TYPES.map((type) => (
                <option key={type}>{type}</option>
              ))}
            </select>
          </Field>
          <Field label="Area">
            <input name="area" className={inputClass} value={fields.area} placeholder="e.g. Area / Sector" onChange={set('area')} />
          </Field>
          <Field label="Address">
            <input name="address" className={inputClass} value={fields.address} placeholder="Building, Street…" onChange={set('address')} />
          </Field>
          {!customer && (
            <Field label={`Opening Balance (${symbol || 'AED'})`}>
              <input
                name="opening_balance"
                className={inputClass}
                type="number"
                min={0}
                step="0.01"
                placeholder="0.00"
                value={fields.opening_balance}
                onChange={set('opening_balance')}
              />
            </Field>
          )}
        </div>
        <div className="mt-3">
          <Field label="Notes">
            <textarea name="notes" rows={2} className={inputClass} value={fields.notes} placeholder="Special instructions…" onChange={set('notes')} />
          </Field>
        </div>
        {error && <p className="mt-2 text-sm text-red-600">{error}</p>}
        <div className="mt-4 flex items-center gap-2">
          {customer && !customer.is_system && onDeleteRequested && (
            <button
              type="button"
              className="rounded-md px-3 py-2 text-sm text-red-600 hover:bg-red-50"
              onClick={() => {
                onClose();
                onDeleteRequested(customer);
              }}
            >
              Delete Customer
            </button>
          )}
          <span className="flex-1" />
          <button type="button" className={secondaryButtonClass} onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className={primaryButtonClass} disabled={saving}>
            {saving ? 'Saving…' : customer ? 'Update' : 'Create Customer'}
          </button>
        </div>
      </form>
    </div>
  );
}

