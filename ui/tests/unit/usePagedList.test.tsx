import { act, useCallback, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { expect, it } from 'vitest';
import { PAGE_ROWS, usePagedList, type ListPage } from '../../shared/helpers/usePagedList';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Answer = { resolve: (p: ListPage<string>) => void; reject: (e: unknown) => void };

/** A paged list whose answers the test gives by hand, keyed "filter@offset". */
async function mountList() {
  const answers: Record<string, Answer> = {};
  const asked: string[] = [];
  let shown = { rows: [] as string[], total: 0, loading: true };
  let setFilter!: (f: string) => void;
  let more!: () => void;
  function List() {
    const [filter, set] = useState('a');
    setFilter = set;
    const fetchPage = useCallback(
      (limit: number, offset: number) =>
        new Promise<ListPage<string>>((resolve, reject) => {
          expect(limit).toBe(PAGE_ROWS);
          asked.push(`${filter}@${offset}`);
          answers[`${filter}@${offset}`] = { resolve, reject };
        }),
      [filter],
    );
    const list = usePagedList(fetchPage, { rows: [], total: 0 }, String);
    more = list.loadMore;
    shown = { rows: list.rows, total: list.page.total, loading: list.loading };
    return null;
  }
  const root = createRoot(document.createElement('div'));
  await act(async () => root.render(<List />));
  const rowsOf = (prefix: string, n: number) => Array.from({ length: n }, (_, i) => `${prefix}${i}`);
  return {
    asked,
    shown: () => shown,
    set: (f: string) => act(async () => setFilter(f)),
    more: () => act(async () => more()),
    answer: (key: string, rows: string[], total: number) => act(async () => answers[key].resolve({ rows, total })),
    fail: (key: string) => act(async () => answers[key].reject('offline')),
    rowsOf,
  };
}

it('appends pages one at a time up to the total, and tries a failed page again', async () => {
  const list = await mountList();
  await list.more();
  expect(list.asked).toEqual(['a@0']);
  await list.answer('a@0', list.rowsOf('a', PAGE_ROWS), PAGE_ROWS + 3);
  expect(list.shown()).toMatchObject({ total: PAGE_ROWS + 3, loading: false });
  await list.more();
  await list.more();
  expect(list.asked).toEqual(['a@0', `a@${PAGE_ROWS}`]);
  await list.fail(`a@${PAGE_ROWS}`);
  expect(list.shown().rows).toHaveLength(PAGE_ROWS);
  await list.more();
  await list.answer(`a@${PAGE_ROWS}`, ['x', 'y', 'z'], PAGE_ROWS + 3);
  expect(list.shown().rows.slice(-3)).toEqual(['x', 'y', 'z']);
  await list.more();
  expect(list.asked).toHaveLength(3);
});

it('drops a further page that arrives after the filters changed', async () => {
  const list = await mountList();
  await list.answer('a@0', list.rowsOf('a', PAGE_ROWS), 1000);
  await list.more();
  await list.set('b');
  await list.answer(`a@${PAGE_ROWS}`, ['late'], 1000);
  await list.answer('b@0', ['b0'], 1);
  expect(list.shown().rows).toEqual(['b0']);
});
