import { useCallback, useDeferredValue, useEffect, useMemo, useState } from 'react';
import { LayoutGrid, List, Loader2 } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { CatalogItem, CatalogListEntry } from '../shared/api/records';
import { exportCsv, exportListCsv, programWritesExports } from '../shared/helpers/exportCsv';
import { useLanguageStore } from '../shared/i18n/useLanguageStore';
import { useLatestRequest } from '../shared/helpers/useLatestRequest';
import { useCompanyStore } from '../shared/stores/useCompanyStore';
import { ErrorBanner, inputClass, secondaryButtonClass } from '../shared/ui/form';
import { ConfirmDeleteDialog } from '../shared/ui/dialogParts';
import { ListScreenHeader } from '../shared/ui/ListScreenHeader';
import { ItemEditor } from './ItemEditor';
import { catalogueOnItsWay, keptCatalogue, loadCatalogue, type CatalogueLists } from './keptCatalogue';
import { PricingImporter } from './PricingImporter';
import { PricingGrid, PricingTable } from './PricingViews';
import { filterItems, pricingExportRows } from './pricingLogic';

/** How long the search rests before kept lists are asked anew behind. */
export const RELOAD_AFTER_TYPING_MS = 1000;

/** Services & Rates: the garment items with their prices, editor, importer and export. */
export function PricingScreen() {
  const t = useLanguageStore((s) => s.t);
  const currency = useCompanyStore((s) => s.currencySymbol) || 'AED';
  const [items, setItems] = useState<CatalogItem[]>(() => keptCatalogue()?.items ?? []);
  const [categories, setCategories] = useState<CatalogListEntry[]>(() => keptCatalogue()?.categories ?? []);
  const [services, setServices] = useState<CatalogListEntry[]>(() => keptCatalogue()?.services ?? []);
  const [categoryFilter, setCategoryFilter] = useState<number | null>(null);
  const [search, setSearch] = useState('');
  const [view, setView] = useState<'grid' | 'table'>('grid');
  const [busy, setBusy] = useState(true);
  const [loadError, setLoadError] = useState('');
  const [editor, setEditor] = useState<{ item: CatalogItem | null; key: number } | null>(null);
  const [deleting, setDeleting] = useState<{ item: CatalogItem; busy: boolean; error: string } | null>(null);
  const [importerOpen, setImporterOpen] = useState(false);
  const [reloadDue, setReloadDue] = useState(false);

  const begin = useLatestRequest();
  const load = useCallback(
    async (lists: () => Promise<CatalogueLists> = loadCatalogue) => {
      const isLatest = begin();
      setReloadDue(false);
      setBusy(true);
      setLoadError('');
      try {
        const loaded = await lists();
        if (!isLatest()) return;
        setItems(loaded.items);
        setCategories(loaded.categories);
        setServices(loaded.services);
      } catch (e) {
        if (isLatest()) setLoadError(`Failed to load pricing database: ${errorText(e)}`);
      } finally {
        if (isLatest()) setBusy(false);
      }
    },
    [begin],
  );
  // Opening joins a load on its way; with none, kept lists stand at once and
  // are asked anew behind, once the search has rested (a reload of thousands
  // of items takes the page a moment to read, which typing would feel).
  useEffect(() => {
    const onItsWay = catalogueOnItsWay();
    if (onItsWay) void load(() => onItsWay);
    else if (keptCatalogue()) setReloadDue(true);
    else void load();
  }, [load]);
  useEffect(() => {
    if (!reloadDue) return;
    const timer = setTimeout(() => {
      setReloadDue(false);
      void load();
    }, RELOAD_AFTER_TYPING_MS);
    return () => clearTimeout(timer);
  }, [reloadDue, search, load]);

  const reloadCategories = async () => {
    const list = await callCommand('get_categories');
    setCategories(list);
    return list;
  };
  const reloadServices = async () => setServices(await callCommand('get_services'));

  // Typing stays quick on a large catalogue: the list follows the search text a moment later.
  const deferredSearch = useDeferredValue(search);
  const visible = useMemo(() => filterItems(items, categoryFilter, deferredSearch), [items, categoryFilter, deferredSearch]);
  const countByCategory = useMemo(() => {
    const counts = new Map<number | null, number>();
    for (const item of items) counts.set(item.category_id, (counts.get(item.category_id) ?? 0) + 1);
    return counts;
  }, [items]);
  const openEditor = useCallback((item: CatalogItem | null) => setEditor({ item, key: Date.now() }), []);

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
    // In the window the program writes the price list from the catalogue:
    // building it here held the page for seconds at 10,000 items.
    if (programWritesExports()) {
      void exportListCsv('pricing_export.csv', (path) => callCommand('export_pricing_csv', { path }));
      return;
    }
    const { headers, rows } = pricingExportRows(items, services);
    void exportCsv('pricing_export.csv', headers, rows);
  };

  // The same function on every render, so typing a search does not redraw the cards.
  const actions = useCallback(
    (item: CatalogItem) => (
      <div className="flex gap-2 ps-2 text-xs">
        <button type="button" className="font-semibold text-brand" onClick={() => openEditor(item)}>
          Edit Rate
        </button>
        <button type="button" className="text-red-600" onClick={() => setDeleting({ item, busy: false, error: '' })}>
          Delete Garment
        </button>
      </div>
    ),
    [openEditor],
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
              {`${c.name} (${countByCategory.get(c.id) ?? 0})`}
            </option>
          ))}
        </select>
        <button type="button" className="text-xs text-brand" onClick={() => setCategoryFilter(null)}>
          Reset Filter
        </button>
        <div className="ms-auto flex gap-1">
          <button type="button" aria-label="Grid view" aria-pressed={view === 'grid'} onClick={() => setView('grid')} className={secondaryButtonClass}>
            <LayoutGrid size={14} />
          </button>
          <button type="button" aria-label="Table view" aria-pressed={view === 'table'} onClick={() => setView('table')} className={secondaryButtonClass}>
            <List size={14} />
          </button>
        </div>
      </div>
      <p className="flex items-center gap-2 text-xs text-ink-soft">
        {`Showing ${visible.length} of ${items.length}`}
        {busy && items.length > 0 && <Loader2 size={12} className="animate-spin" aria-label="Refreshing pricing list..." />}
      </p>
      {busy && items.length === 0 ? (
        <p className="flex items-center gap-2 text-sm text-ink-soft">
          <Loader2 size={14} className="animate-spin" /> Refreshing pricing list...
        </p>
      ) : visible.length === 0 ? (
        <div className="py-10 text-center">
          <p className="font-semibold text-ink">No Pricing Configurations Found</p>
          <p className="text-sm text-ink-soft">Try modifying your filters, search queries, or add new garment rates.</p>
        </div>
      ) : view === 'grid' ? (
        <PricingGrid items={visible} actions={actions} />
      ) : (
        <PricingTable items={visible} actions={actions} currency={currency} />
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
          Are you sure you want to delete <bdi>{deleting.item.name}</bdi>? This will remove the item and its configured service rates from the item master
          list.
        </ConfirmDeleteDialog>
      )}
      {importerOpen && <PricingImporter onClose={() => setImporterOpen(false)} onImported={() => void load()} />}
    </div>
  );
}
