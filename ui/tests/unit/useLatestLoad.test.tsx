import { act, useCallback, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { expect, it } from 'vitest';
import { useLatestLoad } from '../../shared/helpers/useLatestLoad';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** A list whose answers the test gives by hand; every render is logged as "filter loading data error". */
async function mountList() {
  const answers: Record<string, { resolve: (v: string) => void; reject: (e: unknown) => void }> = {};
  const renders: string[] = [];
  let setFilter!: (f: string) => void;
  let reload!: () => void;
  function List() {
    const [filter, set] = useState('a');
    setFilter = set;
    const fetch = useCallback(() => new Promise<string>((resolve, reject) => (answers[filter] = { resolve, reject })), [filter]);
    const { data, loading, error, load } = useLatestLoad(fetch, '-', (e) => `failed: ${String(e)}`);
    reload = load;
    renders.push(`${filter} ${loading} ${data} ${error}`);
    return null;
  }
  const root = createRoot(document.createElement('div'));
  await act(async () => root.render(<List />));
  return {
    answers,
    renders,
    set: (f: string) => act(async () => setFilter(f)),
    reload: () => act(async () => reload()),
    answer: (f: string, v: string) => act(async () => answers[f].resolve(v)),
    fail: (f: string, e: string) => act(async () => answers[f].reject(e)),
  };
}

it('never shows an answer as the answer of newer filters, and keeps the newest', async () => {
  const list = await mountList();
  await list.answer('a', 'rows of a');
  await list.set('b');
  await list.set('c');
  await list.answer('c', 'rows of c');
  await list.answer('b', 'rows of b');
  expect(list.renders.at(-1)).toBe('c false rows of c null');
  // From the render that changed the filter on, the old rows only show as loading.
  for (const render of list.renders.filter((r) => !r.startsWith('a'))) {
    expect(render.includes(' false ') && !render.startsWith('c false rows of c')).toBe(false);
  }
});

it('keeps the data when a load fails, and loads again on request', async () => {
  const list = await mountList();
  await list.answer('a', 'rows of a');
  await list.reload();
  expect(list.renders.at(-1)).toBe('a true rows of a null');
  await list.fail('a', 'database is locked');
  expect(list.renders.at(-1)).toBe('a false rows of a failed: database is locked');
  await list.reload();
  expect(list.renders.at(-1)).toBe('a true rows of a null');
  await list.answer('a', 'new rows');
  expect(list.renders.at(-1)).toBe('a false new rows null');
});
