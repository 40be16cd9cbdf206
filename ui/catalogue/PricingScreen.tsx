import { useCallback, useEffect, useState } from 'react';
import { LayoutGrid, List, Loader2 } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { CatalogItem, CatalogListEntry } from '../shared/api/records';
import { exportCsv } from '../shared/helpers/exportCsv';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { ErrorBanner, inputClass, secondaryButtonClass } from '../shared/ui/form';
import { ConfirmDeleteDialog } from '../shared/ui/dialogParts';
import { ListScreenHeader } from '../shared/ui/ListScreenHeader';
import { ItemEditor } from './ItemEditor';
import { PricingImporter } from './PricingImporter';
import { filterItems, pricingExportRows } from './pricingLogic';

/** The item's picture, or the first two letters of its name; a .png that fails is tried once as .webp. */
function ItemPicture({ item }: { item: CatalogItem }) {
  const [src, setSrc] = useState(item.image_path);
  if (!src) {
    return <div className="flex h-12 w-12 items-center justify-center rounded bg-page text-sm font-bold text-ink-soft">{item.name.slice(0, 2).toUpperCase()}</div>;
  }
  return (
    <img
      src={src}
      alt=""
      className="h-12 w-12 rounded object-cover"
      onError={() => setSrc(src.endsWith('.png') ? src.replace(/\.png$/, '.webp') : null)}
    />
  );
}

function PriceList({ item, limit }: { item: CatalogItem; limit?: number }) {
  const shown = limit === undefined ? item.prices : item.prices.slice(0, limit);
  const more = item.prices.length - shown.length;
  return (
    <ul className="space-y-0.5 text-xs">
      {shown.map((p) => (
        <li key={p.service_id} className="flex justify-between gap-2">
          <span className="text-ink-soft">{p.service_name}</span>
          <span className="font-semibold text-ink">{(p.price_cents / 100).toFixed(2)}</span>
        </li>
      ))}
      {more > 0 && <li className="text-ink-soft">{`+ ${more} more`}</li>}
    </ul>
  );
}

/** Services & Rates: the garment items with their prices, editor, importer and export. */
export function PricingScreen() {
  const t = useLanguageStore((s) => s.t);
  const currency = useCompanyStore((s) => s.currencySymbol) || 'AED';
  const [items, setItems] = useState<CatalogItem[]>([]);
  const [categories, setCategories] = useState<CatalogListEntry[]>([]);
  const [services, setServices] = useState<CatalogListEntry[]>([]);
  const [categoryFilter, setCategoryFilter] = useState<number | null>(null);
  const [search, setSearch] = useState('');
  const [view, setView] = useState<'grid' | 'table'>('grid');
  const [busy, setBusy] = useState(true);
  const [loadError, setLoadError] = useState('');
  const [editor, setEditor] = useState<{ item: CatalogItem | null; key: number } | null>(null);
  const [deleting, setDeleting] = useState<{ item: CatalogItem; busy: boolean; error: string } | null>(null);
  const [importerOpen, setImporterOpen] = useState(false);

  const load = useCallback(async () => {
    setBusy(true);
    setLoadError('');
    try {
      const [loadedItems, loadedCategories, loadedServices] = await Promise.all([
        callCommand('get_items'),
        callCommand('get_categories'),
        callCommand('get_services'),
      ]);
      setItems(loadedItems);
      setCategories(loadedCategories);
      setServices(loadedServices);
    } catch (e) {
      setLoadError(`Failed to load pricing database: ${errorText(e)}`);
    } finally {
      setBusy(false);
    }
  }, []);
  useEffect(() => {
    void load();
  }, [load]);

  const reloadCategories = async () => {
    const list = await callCommand('get_categories');
    setCategories(list);
    return list;
  };
  const reloadServices = async () => setServices(await callCommand('get_services'));

  const visible = filterItems(items, categoryFilter, search);
  const openEditor = (item: CatalogItem | null) => setEditor({ item, key: Date.now() });

  const confirmDelete = async () => {
    if (!deleting) return;
    setDeleting({ ...deleting, busy: true, error: '' });
    try {
      await callCommand('delete_item', { itemId: deleting.item.id });
      setDeleting(null);
      setEditor(null);
      void load();
    } catch (e) {
      setDeleting({ ...deleting, busy: false, error: `Failed to delete garment item: ${errorText(e)}` });
    }
  };

  const exportItems = () => {
    if (items.length === 0) {
      alert('No items available to export.');
      return;
    }
    const { headers, rows } = pricingExportRows(items, services);
    void exportCsv('pricing_export.csv', headers, rows);
  };

  const actions = (item: CatalogItem) => (
    <div className="flex gap-2 text-xs">
      <button type="button" className="font-semibold text-brand" onClick={() => openEditor(item)}>
        Edit Rate
      </button>
      <button type="button" className="text-red-600" onClick={() => setDeleting({ item, busy: false, error: '' })}>
        Delete Garment
      </button>
    </div>
  );

  return (
    <div className="space-y-4 p-4">
      <ListScreenHeader
        title={t('pricing.title')}
        subtitle={t('pricing.subtitle')}
        onExport={exportItems}
        onImport={() => setImporterOpen(true)}
        addLabel={t('pricing.add_item')}
        onAdd={() => openEditor(null)}
      />
      <ErrorBanner text={loadError} />
      <div className="flex flex-wrap items-center gap-2">
        <input
          type="search"
          placeholder="Search by garment name, item code, or category..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          className={`${inputClass} max-w-md`}
        />
        <select
          aria-label="Category filter"
          value={categoryFilter ?? ''}
          onChange={(e) => setCategoryFilter(e.target.value === '' ? null : Number(e.target.value))}
          className={`${inputClass} max-w-xs`}
        >
          <option value="">{`All Categories (${items.length} garments)`}</option>
          {categories.map((c) => (
            <option key={c.id} value={c.id}>
              {`${c.name} (${items.filter((i) => i.category_id === c.id).length})`}
            </option>
          ))}
        </select>
        <button type="button" className="text-xs text-brand" onClick={() => setCategoryFilter(null)}>
          Reset Filter
        </button>
        <div className="ml-auto flex gap-1">
          <button type="button" aria-label="Grid view" aria-pressed={view === 'grid'} onClick={() => setView('grid')} className={secondaryButtonClass}>
            <LayoutGrid size={14} />
          </button>
          <button type="button" aria-label="Table view" aria-pressed={view === 'table'} onClick={() => setView('table')} className={secondaryButtonClass}>
            <List size={14} />
          </button>
        </div>
      </div>
      <p className="text-xs text-ink-soft">{`Showing ${visible.length} of ${items.length}`}</p>
      {busy ? (
        <p className="flex items-center gap-2 text-sm text-ink-soft">
          <Loader2 size={14} className="animate-spin" /> Refreshing pricing list...
        </p>
      ) : visible.length === 0 ? (
        <div className="py-10 text-center">
          <p className="font-semibold text-ink">No Pricing Configurations Found</p>
          <p className="text-sm text-ink-soft">Try modifying your filters, search queries, or add new garment rates.</p>
        </div>
      ) : view === 'grid' ? (
        <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4" data-testid="pricing-grid">
          {visible.map((item) => (
            <div key={item.id} className="space-y-2 rounded-lg border border-line bg-white p-3" data-testid="pricing-card">
              <div className="flex gap-3">
                <ItemPicture item={item} />
                <div className="min-w-0">
                  <p className="text-xs text-ink-soft">{item.item_code}</p>
                  <p className="truncate font-semibold text-ink">{item.name}</p>
                  <span className="rounded bg-page px-1.5 text-[11px] text-ink-soft">{item.category_name ?? 'Others'}</span>
                </div>
              </div>
              <PriceList item={item} limit={3} />
              {actions(item)}
            </div>
          ))}
        </div>
      ) : (
        <table className="w-full text-sm">
          <thead>
            <tr className="text-left text-xs text-ink-soft">
              <th>Item Code</th>
              <th>Garment Item</th>
              <th>Category</th>
              <th>{`Services / Pricing Matrix (${currency})`}</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {visible.map((item) => (
              <tr key={item.id} className="border-t border-line align-top">
                <td className="py-2">{item.item_code}</td>
                <td className="flex items-center gap-2 py-2">
                  <ItemPicture item={item} />
                  {item.name}
                </td>
                <td className="py-2">{item.category_name ?? 'Others'}</td>
                <td className="py-2">
                  <PriceList item={item} />
                </td>
                <td className="py-2">{actions(item)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {editor && (
        <ItemEditor
          key={editor.key}
          item={editor.item}
          categories={categories}
          services={services}
          onClose={() => setEditor(null)}
          onSaved={() => {
            setEditor(null);
            void load();
          }}
          reloadCategories={reloadCategories}
          reloadServices={reloadServices}
          reloadAll={load}
          onDeleteItem={(item) => setDeleting({ item, busy: false, error: '' })}
        />
      )}
      {deleting && (
        <ConfirmDeleteDialog
          title="Delete Garment Item"
          subtitle="Confirm permanent deletion of garment item"
          busyLabel="Deleting..."
          error={deleting.error}
          busy={deleting.busy}
          onCancel={() => setDeleting(null)}
          onConfirm={() => void confirmDelete()}
        >
          {`Are you sure you want to delete ${deleting.item.name}? This will remove the item and its configured service rates from the item master list.`}
        </ConfirmDeleteDialog>
      )}
      {importerOpen && <PricingImporter onClose={() => setImporterOpen(false)} onImported={() => void load()} />}
    </div>
  );
}
