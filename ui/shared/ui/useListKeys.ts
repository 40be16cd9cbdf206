import { useState, type KeyboardEvent } from 'react';

/**
 * The keys of a suggestion list under its search field: ↓ and ↑ move the
 * active entry (round the ends), Enter chooses it. The active entry goes
 * back to none whenever `query` changes, since the list is another one then.
 * `onKeyDown` goes on the search field; `active` is the active index, -1 for
 * none.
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
  return { active, onKeyDown };
}
