import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { CatalogItem } from '../shared/api/records';
import { VirtualList, VirtualTable, type TableColumn } from '../shared/ui/VirtualTable';

/** The item's picture, or the first two letters of its name; a .png that fails is tried once as .webp. */
function ItemPicture({ item, size }: { item: CatalogItem; size: string }) {
  const [src, setSrc] = useState(item.image_path);
  if (!src) {
    return <div className={`flex ${size} shrink-0 items-center justify-center rounded bg-page text-sm font-bold text-ink-soft`}>{item.name.slice(0, 2).toUpperCase()}</div>;
  }
  return (
    <img
      src={src}
      alt=""
      loading="lazy"
      className={`${size} shrink-0 rounded object-cover`}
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
          <bdi className="font-semibold whitespace-nowrap text-ink">{(p.price_cents / 100).toFixed(2)}</bdi>
        </li>
      ))}
      {more > 0 && (
        <li className="text-ink-soft">
          <bdi>{`+ ${more} more`}</bdi>
        </li>
      )}
    </ul>
  );
}

// Card columns by the width the grid has, as the screen's breakpoints give them.
function columnsFor(width: number): number {
  if (width >= 1200) return 4;
  if (width >= 900) return 3;
  if (width >= 560) return 2;
  return 1;
}

/** How many card columns fit the element's width, kept up to date as it resizes. */
function useColumnCount() {
  const ref = useRef<HTMLDivElement>(null);
  const [columns, setColumns] = useState(() => columnsFor(typeof window === 'undefined' ? 1024 : window.innerWidth - 280));
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(([entry]) => setColumns(columnsFor(entry.contentRect.width)));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, columns };
}

// About a view of card rows: a search that leaves more is drawn a view at a time too.
const WHOLE_GRID_ROWS = 8;

interface ViewProps {
  items: readonly CatalogItem[];
  actions: (item: CatalogItem) => ReactNode;
}

/**
 * The cards of the items, a row of cards at a time through VirtualList: a
 * catalogue of thousands draws only the rows in view. Drawn again only when
 * its items or actions change, not on each key typed elsewhere on the screen.
 */
export const PricingGrid = memo(function PricingGrid({ items, actions }: ViewProps) {
  const { ref, columns } = useColumnCount();
  const rows = useMemo(() => {
    const cut: CatalogItem[][] = [];
    for (let i = 0; i < items.length; i += columns) cut.push(items.slice(i, i + columns));
    return cut;
  }, [items, columns]);
  return (
    <div ref={ref} data-testid="pricing-grid">
      <VirtualList
        rows={rows}
        virtualFrom={WHOLE_GRID_ROWS}
        rowKey={(row) => row[0].id}
        render={(row) => (
          <div className="grid gap-3" style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}>
            {row.map((item) => (
              <div key={item.id} className="space-y-2 rounded-lg border border-line bg-white p-3" data-testid="pricing-card">
                <div className="flex gap-3">
                  <ItemPicture item={item} size="h-12 w-12" />
                  <div className="min-w-0">
                    <p className="text-xs text-ink-soft">
                      <bdi>{item.item_code}</bdi>
                    </p>
                    <p className="truncate font-semibold text-ink">{item.name}</p>
                    <span className="rounded bg-page px-1.5 text-[11px] text-ink-soft">{item.category_name ?? 'Others'}</span>
                  </div>
                </div>
                <PriceList item={item} limit={3} />
                {actions(item)}
              </div>
            ))}
          </div>
        )}
      />
    </div>
  );
});

/** The items as table rows; long lists are virtualised by VirtualTable. Drawn again as PricingGrid is. */
export const PricingTable = memo(function PricingTable({ items, actions, currency }: ViewProps & { currency: string }) {
  const columns: TableColumn<CatalogItem>[] = [
    { key: 'code', header: 'Item Code', cell: (item) => item.item_code, nowrap: true },
    {
      key: 'name',
      header: 'Garment Item',
      cell: (item) => (
        <span className="flex items-center gap-2">
          <ItemPicture item={item} size="h-8 w-8" />
          {item.name}
        </span>
      ),
    },
    { key: 'category', header: 'Category', cell: (item) => item.category_name ?? 'Others' },
    { key: 'prices', header: `Services / Pricing Matrix (${currency})`, cell: (item) => <PriceList item={item} /> },
    // Its own column with room before it, so prices never run into the buttons.
    { key: 'actions', header: 'Actions', cell: actions, nowrap: true },
  ];
  return <VirtualTable rows={items} columns={columns} rowKey={(item) => item.id} testId="pricing-table" />;
});
