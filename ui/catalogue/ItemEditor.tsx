import { useState, type FormEvent } from 'react';
import { Trash2 } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText, refusalText } from '../shared/api/errorText';
import type { CatalogItem, CatalogListEntry } from '../shared/api/records';
import { ErrorBanner, Field, inputClass, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { FormFooter } from '../shared/ui/dialogParts';
import { Modal } from '../shared/ui/Modal';
import { pricesFromTexts, suggestedServicesFor } from './pricingLogic';
import { resizeImageToDataUrl } from './resizeImage';

interface Props {
  /** The item edited, or null for a new one. */
  item: CatalogItem | null;
  categories: CatalogListEntry[];
  services: CatalogListEntry[];
  onClose: () => void;
  onSaved: () => void;
  /** Reloads the lists after an inline creation or a service deletion; resolves with the new lists. */
  reloadCategories: () => Promise<CatalogListEntry[]>;
  reloadServices: () => Promise<void>;
  /** Reloads items, categories and services (after a service deletion). */
  reloadAll: () => Promise<void>;
  onDeleteItem: (item: CatalogItem) => void;
}

/** The one-field form that creates a category or a service from the editor. */
function InlineAdd({ label, value, onChange, onAdd }: { label: string; value: string; onChange: (v: string) => void; onAdd: () => void }) {
  return (
    <div className="mb-2 flex gap-2">
      <input aria-label={label} value={value} onChange={(e) => onChange(e.target.value)} className={inputClass} />
      <button type="button" className={primaryButtonClass} onClick={onAdd}>
        Add
      </button>
    </div>
  );
}

/** The editor of one garment item: fields, picture, inline category and service, and a price per service. */
export function ItemEditor({ item, categories, services, onClose, onSaved, reloadCategories, reloadServices, reloadAll, onDeleteItem }: Props) {
  const [code, setCode] = useState(item?.item_code ?? '');
  const [name, setName] = useState(item?.name ?? '');
  const [categoryId, setCategoryId] = useState(item ? String(item.category_id ?? '') : String(categories[0]?.id ?? ''));
  const [description, setDescription] = useState(item?.description ?? '');
  const [picture, setPicture] = useState<string | null>(item?.image_path ?? null);
  const [priceTexts, setPriceTexts] = useState<Record<number, string>>(() =>
    Object.fromEntries((item?.prices ?? []).map((p) => [p.service_id, (p.price_cents / 100).toFixed(2)])),
  );
  const [showAll, setShowAll] = useState(false);
  // Services created in this editor: shown for their price whatever the category suggests.
  const [created, setCreated] = useState<number[]>([]);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [newCategory, setNewCategory] = useState<string | null>(null);
  const [newService, setNewService] = useState<string | null>(null);

  const categoryName = categories.find((c) => String(c.id) === categoryId)?.name ?? '';
  const suggested = suggestedServicesFor(categoryName);
  const visible = showAll
    ? services
    : services.filter((s) => suggested.includes(s.name) || created.includes(s.id) || Number.parseFloat(priceTexts[s.id] ?? '') > 0);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    if (!code.trim() || !name.trim()) {
      setError('Item Code and Item Name are required.');
      return;
    }
    setBusy(true);
    try {
      await callCommand('save_item_with_pricing', {
        id: item?.id ?? null,
        itemCode: code.trim(),
        name: name.trim(),
        categoryId: categoryId === '' ? null : Number(categoryId),
        imagePath: picture,
        description: description.trim() || null,
        prices: pricesFromTexts(priceTexts, services),
      });
      onSaved();
    } catch (e) {
      setError(`Error saving item: ${errorText(e)}`);
    } finally {
      setBusy(false);
    }
  };

  const createCategory = async () => {
    const trimmed = (newCategory ?? '').trim();
    if (!trimmed) return;
    try {
      const id = await callCommand('create_category', { name: trimmed, description: 'Created inline' });
      await reloadCategories();
      setCategoryId(String(id));
      setNewCategory(null);
    } catch (e) {
      setError(`Error creating category: ${refusalText(e, `A category named "${trimmed}" already exists; choose it from the list.`)}`);
    }
  };

  const createService = async () => {
    const trimmed = (newService ?? '').trim();
    if (!trimmed) return;
    try {
      const id = await callCommand('create_service', { name: trimmed, description: 'Created inline' });
      setCreated((ids) => [...ids, id]);
      await reloadServices();
      setNewService(null);
    } catch (e) {
      setError(`Error creating service: ${refusalText(e, `A service named "${trimmed}" already exists; show all services to find its price.`)}`);
    }
  };

  const deleteService = async (service: CatalogListEntry) => {
    const question = `Are you sure you want to delete the service "${service.name}"? This will permanently delete this service and all associated pricing rates across all garments.`;
    if (!confirm(question)) return;
    setBusy(true);
    try {
      await callCommand('delete_service', { id: service.id });
      await reloadAll();
    } catch (e) {
      setError(`Error deleting service: ${errorText(e)}`);
    } finally {
      setBusy(false);
    }
  };

  const choosePicture = async (file: File | undefined) => {
    if (file) setPicture(await resizeImageToDataUrl(file));
  };

  return (
    <Modal title={item ? `Edit Garment Rate: ${item.name}` : 'Configure New Garment & Service Prices'} onClose={onClose} wide>
      <form onSubmit={save} className="space-y-4 p-5">
        <ErrorBanner text={error} />
        <div className="grid gap-3 sm:grid-cols-2">
          <Field label="Item Code *">
            <input name="itemCode" required value={code} onChange={(e) => setCode(e.target.value.toUpperCase())} className={inputClass} />
          </Field>
          <Field label="Item Name *">
            <input name="itemName" required value={name} onChange={(e) => setName(e.target.value)} className={inputClass} />
          </Field>
          <Field label="Category">
            <div className="flex gap-2">
              <select name="category" value={categoryId} onChange={(e) => setCategoryId(e.target.value)} className={inputClass}>
                <option value="">Select Category...</option>
                {categories.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name}
                  </option>
                ))}
              </select>
              <button type="button" className={secondaryButtonClass} onClick={() => setNewCategory(newCategory === null ? '' : null)}>
                +
              </button>
            </div>
          </Field>
          <Field label="Description">
            <input name="description" value={description} onChange={(e) => setDescription(e.target.value)} className={inputClass} />
          </Field>
        </div>
        {newCategory !== null && <InlineAdd label="New category name" value={newCategory} onChange={setNewCategory} onAdd={createCategory} />}
        <div className="flex items-center gap-3">
          {picture ? <img src={picture} alt="" className="h-16 w-16 rounded object-cover" /> : null}
          <input type="file" accept="image/*" aria-label="Picture" onChange={(e) => void choosePicture(e.target.files?.[0])} className="text-xs" />
          {picture && (
            <button type="button" className="text-xs text-red-600" onClick={() => setPicture(null)}>
              Remove image
            </button>
          )}
        </div>
        <div>
          <div className="mb-2 flex items-center justify-between">
            <label className="flex items-center gap-2 text-xs text-ink-soft">
              <input type="checkbox" checked={showAll} onChange={(e) => setShowAll(e.target.checked)} />
              {`Show all ${services.length} services`}
            </label>
            <button type="button" className="text-xs font-semibold text-brand" onClick={() => setNewService(newService === null ? '' : null)}>
              + Add Service
            </button>
          </div>
          {newService !== null && <InlineAdd label="New service name" value={newService} onChange={setNewService} onAdd={createService} />}
          <div className="space-y-2">
            {visible.map((service) => (
              <div key={service.id} className="flex items-center gap-2">
                <span className="w-40 text-sm text-ink">{service.name}</span>
                <input
                  type="number"
                  min={0}
                  step={0.01}
                  aria-label={`Price ${service.name}`}
                  value={priceTexts[service.id] ?? ''}
                  onChange={(e) => setPriceTexts({ ...priceTexts, [service.id]: e.target.value })}
                  className={inputClass}
                />
                <button type="button" aria-label={`Delete service ${service.name}`} onClick={() => void deleteService(service)} className="text-red-600">
                  <Trash2 size={14} />
                </button>
              </div>
            ))}
          </div>
          {visible.length < services.length && (
            <p className="mt-2 text-xs text-ink-soft">{`Showing ${visible.length} of ${services.length} services`}</p>
          )}
        </div>
        <FormFooter
          deleteLabel="Delete Garment"
          onDelete={item ? () => onDeleteItem(item) : undefined}
          onCancel={onClose}
          busy={busy}
          submitLabel={busy ? 'Saving...' : 'Save'}
        />
      </form>
    </Modal>
  );
}
