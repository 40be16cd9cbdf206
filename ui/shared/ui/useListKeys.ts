import { useState, type KeyboardEvent } from 'react';

/**
 * The keys of a suggestion list under its search field: ↓ and ↑ move the
 * active entry (round the ends), Enter chooses it. The active entry goes
 * back to none whenever `query` changes, since the list is another one then.
 * `onKeyDown` goes on the search field and `entryProps(index)` on each
 * entry: the active one is marked `data-active` (style it with
 * `data-[active]:`) and scrolled into view.
 */
export function useListKeys(count: number, query: string, onChoose: (index: number) => void) {
  const [moved, setMoved] = useState({ query, index: -1 });
  const active = moved.query === query && moved.index < count ? moved.index : -1;

  const onKeyDown = (e: KeyboardEvent) => {
    if (count === 0 || e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const step = e.key === 'ArrowDown' ? 1 : -1;
      const from = active === -1 && step === -1 ? count : active;
      setMoved({ query, index: (from + step + count) % count });
    } else if (e.key === 'Enter' && active !== -1) {
      e.preventDefault();
      onChoose(active);
    }
  };
  const entryProps = (index: number) =>
    index === active
      ? { 'data-active': true, ref: (el: HTMLElement | null) => el?.scrollIntoView?.({ block: 'nearest' }) }
      : { 'data-active': undefined };
  return { onKeyDown, entryProps };
}
