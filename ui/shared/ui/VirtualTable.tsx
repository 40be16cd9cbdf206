import { useEffect, useRef, type ReactNode } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';

/** Lists up to this long are drawn whole; longer ones only around what is in view. */
export const VIRTUAL_FROM = 100;

/** How close to the last row the view comes before `onNearEnd` asks for more rows. */
const NEAR_END_ROWS = 40;

/** Calls `onNearEnd` whenever the last row drawn comes within NEAR_END_ROWS of the list's end. */
function useNearEnd(lastShown: number | undefined, count: number, onNearEnd: (() => void) | undefined) {
  useEffect(() => {
    if (onNearEnd && lastShown !== undefined && lastShown >= count - NEAR_END_ROWS) onNearEnd();
  }, [lastShown, count, onNearEnd]);
}

export interface TableColumn<R> {
  key: string;
  header: ReactNode;
  cell: (row: R) => ReactNode;
  align?: 'left' | 'right' | 'center';
  /** Kept on one line (order numbers, dates); right-aligned figures always are. */
  nowrap?: boolean;
}

interface VirtualTableProps<R> {
  rows: readonly R[];
  columns: readonly TableColumn<R>[];
  rowKey: (row: R, index: number) => string | number;
  /** Rows after the list (totals), always drawn. */
  footer?: ReactNode;
  rowClassName?: (row: R) => string;
  /** Draws every row: for printing, where only drawn rows reach the paper. */
  full?: boolean;
  /** Asks for more rows when the view nears the end of those there are (a list fetched a page at a time). */
  onNearEnd?: () => void;
  testId?: string;
}

// Logical sides, so a heading sits over its cells in both writing directions.
const alignClass = { left: 'text-start', right: 'text-end', center: 'text-center' };
const ROW_HEIGHT = 41;

/**
 * A table whose long bodies are virtualised: years of report rows stay
 * responsive because only the rows in view (and a few around them) exist in
 * the page; spacer rows keep the scroll height and the column widths.
 * Headings and cells are isolated (`bdi`): a phone number, an amount or an
 * English text reads in its own direction on a right-to-left page.
 */
export function VirtualTable<R>({ rows, columns, rowKey, footer, rowClassName, full, onNearEnd, testId }: VirtualTableProps<R>) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const virtual = !full && rows.length > VIRTUAL_FROM;
  const virtualizer = useVirtualizer({
    count: virtual ? rows.length : 0,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 12,
    initialRect: { width: 1024, height: 640 },
  });
  const items = virtualizer.getVirtualItems();
  const shown = virtual ? items.map((item) => item.index) : rows.map((_, i) => i);
  const padTop = virtual && items.length > 0 ? items[0].start : 0;
  const padBottom = virtual && items.length > 0 ? virtualizer.getTotalSize() - items[items.length - 1].end : 0;
  useNearEnd(shown.at(-1), rows.length, onNearEnd);

  return (
    <div ref={scrollRef} className={full ? '' : 'max-h-[65vh] overflow-auto'} data-testid={testId}>
      <table className="w-full border-collapse text-sm">
        <thead className="sticky top-0 z-10 bg-page">
          <tr>
            {columns.map((c) => (
              <th
                key={c.key}
                className={`border-b border-line px-3 py-2 text-[11px] font-bold tracking-wide text-ink-soft uppercase ${alignClass[c.align ?? 'left']}`}
              >
                <bdi>{c.header}</bdi>
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {padTop > 0 && <tr aria-hidden="true" style={{ height: padTop }} />}
          {shown.map((index) => {
            const row = rows[index];
            return (
              <tr
                key={rowKey(row, index)}
                data-index={index}
                className={`border-b border-line/60 ${rowClassName?.(row) ?? ''}`}
                style={virtual ? { height: ROW_HEIGHT } : undefined}
              >
                {columns.map((c) => (
                  <td
                    key={c.key}
                    className={`px-3 py-2 text-ink ${alignClass[c.align ?? 'left']} ${c.nowrap || c.align === 'right' ? 'whitespace-nowrap' : ''}`}
                  >
                    <bdi>{c.cell(row)}</bdi>
                  </td>
                ))}
              </tr>
            );
          })}
          {padBottom > 0 && <tr aria-hidden="true" style={{ height: padBottom }} />}
        </tbody>
        {footer && <tfoot>{footer}</tfoot>}
      </table>
    </div>
  );
}

interface VirtualListProps<R> {
  rows: readonly R[];
  rowKey: (row: R, index: number) => string | number;
  render: (row: R) => ReactNode;
  /** As for VirtualTable. */
  onNearEnd?: () => void;
  /** Lists up to this long are drawn whole (VIRTUAL_FROM by default); rows of many cards want fewer. */
  virtualFrom?: number;
  testId?: string;
}

/** A list of cards, virtualised like VirtualTable when long; cards may differ in height. */
export function VirtualList<R>({ rows, rowKey, render, onNearEnd, virtualFrom = VIRTUAL_FROM, testId }: VirtualListProps<R>) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const virtual = rows.length > virtualFrom;
  const virtualizer = useVirtualizer({
    count: virtual ? rows.length : 0,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => 140,
    overscan: 6,
    initialRect: { width: 400, height: 640 },
  });
  const items = virtualizer.getVirtualItems();
  useNearEnd(virtual ? items.at(-1)?.index : rows.length - 1, rows.length, onNearEnd);
  if (!virtual) {
    return (
      <div className="space-y-3" data-testid={testId}>
        {rows.map((row, i) => (
          <div key={rowKey(row, i)}>{render(row)}</div>
        ))}
      </div>
    );
  }
  return (
    <div ref={scrollRef} className="max-h-[70vh] overflow-auto" data-testid={testId}>
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {items.map((item) => (
          <div
            key={rowKey(rows[item.index], item.index)}
            data-index={item.index}
            ref={virtualizer.measureElement}
            className="absolute left-0 w-full pb-3"
            style={{ top: item.start }}
          >
            {render(rows[item.index])}
          </div>
        ))}
      </div>
    </div>
  );
}
