import { useState, type FormEvent } from 'react';
import { callCommand } from '../api/callCommand';
import { errorText } from '../api/errorText';
import type { Customer, SaveCustomerInput } from '../api/records';
import { useAuthStore } from '../stores/useAuthStore';
import { useCompanyStore } from '../stores/useCompanyStore';
import { ErrorBanner, Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../ui/form';
import { FormFooter } from '../ui/dialogParts';
import { Modal } from '../ui/Modal';
import { CUSTOMER_TYPES, mobilePlaceholder, mobileProblem, openingBalanceCents } from './customerFields';

interface Props {
  /** The customer edited, or null for a new one. */
  customer: Customer | null;
  /** The mobile a new customer starts with. */
  initialMobile?: string;
  onClose: () => void;
  /** The saved customer, built from the reply and the form. */
  onSaved: (customer: Customer) => void;
  onDeleteRequested?: (customer: Customer) => void;
}

type Fields = Record<'name' | 'mobile' | 'alternate_mobile' | 'email' | 'address' | 'area' | 'customer_type' | 'notes' | 'opening_balance', string>;

function initialFields(customer: Customer | null, initialMobile: string | undefined): Fields {
  return {
    name: customer?.name ?? '',
    mobile: customer?.mobile ?? initialMobile ?? '',
    alternate_mobile: customer?.alternate_mobile ?? '',
    email: customer?.email ?? '',
    address: customer?.address ?? '',
    area: customer?.area ?? '',
    customer_type: customer?.customer_type ?? 'Regular',
    notes: customer?.notes ?? '',
    opening_balance: '',
  };
}

const orNull = (text: string) => (text === '' ? null : text);

/** The dialog that creates or edits one customer, with the duplicate-mobile check. */
export function CustomerForm({ customer, initialMobile, onClose, onSaved, onDeleteRequested }: Props) {
  const currency = useCompanyStore((s) => s.currencySymbol);
  const userId = useAuthStore((s) => s.user?.id ?? 1);
  const [fields, setFields] = useState<Fields>(() => initialFields(customer, initialMobile));
  const [saving, setSaving] = useState(false);
  const [duplicate, setDuplicate] = useState(false);
  const [error, setError] = useState('');
  const set = (key: keyof Fields) => (value: string) => setFields((f) => ({ ...f, [key]: value }));

  const save = async (override: boolean) => {
    const name = fields.name.trim();
    const mobile = fields.mobile.trim();
    if (!name || !mobile) return setError('Name and mobile are required.');
    const problem =
      mobileProblem(mobile, 'Mobile') ?? (fields.alternate_mobile.trim() ? mobileProblem(fields.alternate_mobile, 'Alternate mobile') : null);
    if (problem) return setError(problem);
    setSaving(true);
    setError('');
    const opening = customer ? 0 : openingBalanceCents(fields.opening_balance);
    const input: SaveCustomerInput = {
      ...(customer ? { id: customer.id } : { opening_balance_cents: opening }),
      name,
      mobile,
      alternate_mobile: orNull(fields.alternate_mobile),
      email: orNull(fields.email),
      address: orNull(fields.address),
      area: orNull(fields.area),
      customer_type: fields.customer_type,
      notes: orNull(fields.notes),
      ignore_duplicate_mobile: override,
      created_by: userId,
    };
    try {
      const reply = await callCommand('save_customer', { input });
      if (reply.duplicate_mobile_warning && !override) {
        setDuplicate(true);
        return;
      }
      onSaved({
        id: reply.id,
        customer_code: reply.customer_code,
        name,
        mobile,
        alternate_mobile: input.alternate_mobile ?? null,
        email: input.email ?? null,
        address: input.address ?? null,
        area: input.area ?? null,
        customer_type: fields.customer_type,
        notes: input.notes ?? null,
        is_system: false,
        is_active: true,
        opening_balance_cents: opening,
        outstanding_balance_cents: opening,
        created_at: new Date().toISOString(),
      });
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void save(false);
  };
  const input = (key: keyof Fields, label: string, placeholder: string, type = 'text') => (
    <Field label={label}>
      <input name={key} type={type} placeholder={placeholder} value={fields[key]} onChange={(e) => set(key)(e.target.value)} className={inputClass} />
    </Field>
  );

  return (
    <Modal title={customer ? 'Edit Customer' : 'Add New Customer'} onClose={onClose}>
      <form onSubmit={submit} className="space-y-3 p-5">
        {duplicate && (
          <div role="alert" className="space-y-2 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm">
            <p className="font-semibold text-amber-900">Duplicate Mobile Number</p>
            <p>
              A customer with mobile <b>{fields.mobile.trim()}</b> already exists. Do you want to create anyway?
            </p>
            <div className="flex gap-2">
              <button type="button" className={primaryButtonClass} onClick={() => void save(true)}>
                Create Anyway
              </button>
              <button type="button" className={secondaryButtonClass} onClick={() => setDuplicate(false)}>
                Cancel
              </button>
            </div>
          </div>
        )}
        <div className="grid gap-3 sm:grid-cols-2">
          {input('name', 'Full Name *', 'Mohammed Al Rashid')}
          {input('mobile', 'Mobile *', mobilePlaceholder(currency))}
          {input('alternate_mobile', 'Alternate Mobile', 'Optional')}
          {input('email', 'Email', 'name@example.com', 'email')}
          <Field label="Customer Type">
            <select name="customer_type" value={fields.customer_type} onChange={(e) => set('customer_type')(e.target.value)} className={inputClass}>
              {CUSTOMER_TYPES.map((type) => (
                <option key={type}>{type}</option>
              ))}
            </select>
          </Field>
          {input('area', 'Area', 'e.g. Area / Sector')}
        </div>
        {input('address', 'Address', 'Building, Street…')}
        {!customer && (
          <Field label={`Opening Balance (${currency || 'AED'})`}>
            <input
              name="opening_balance"
              type="number"
              min={0}
              step={0.01}
              placeholder="0.00"
              value={fields.opening_balance}
              onChange={(e) => set('opening_balance')(e.target.value)}
              className={inputClass}
            />
          </Field>
        )}
        <Field label="Notes">
          <textarea name="notes" rows={2} placeholder="Special instructions…" value={fields.notes} onChange={(e) => set('notes')(e.target.value)} className={inputClass} />
        </Field>
        <ErrorBanner text={error} />
        <FormFooter
          deleteLabel="Delete Customer"
          onDelete={customer && !customer.is_system && onDeleteRequested ? () => onDeleteRequested(customer) : undefined}
          onCancel={onClose}
          busy={saving}
          submitLabel={saving ? 'Saving…' : customer ? 'Update' : 'Create Customer'}
        />
      </form>
    </Modal>
  );
}
