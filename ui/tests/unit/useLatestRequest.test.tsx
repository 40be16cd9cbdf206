import { act, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { expect, it } from 'vitest';
import { useLatestRequest } from '../../shared/helpers/useLatestRequest';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function deferred() {
  let resolve!: (v: string) => void;
  const promise = new Promise<string>((r) => (resolve = r));
  return { promise, resolve };
}

it('keeps the newest answer when an older one arrives later', async () => {
  const pending = [deferred(), deferred()];
  let setQuery!: (q: number) => void;
  function List() {
    const begin = useLatestRequest();
    const [query, set] = useState(0);
    const [shown, setShown] = useState('');
    setQuery = set;
    useEffect(() => {
      const isLatest = begin();
      pending[query].promise.then((v) => isLatest() && setShown(v));
    }, [begin, query]);
    return <p>{shown}</p>;
  }
  const container = document.createElement('div');
  const root = createRoot(container);
  await act(async () => root.render(<List />));
  await act(async () => setQuery(1));
  await act(async () => pending[1].resolve('newer'));
  await act(async () => pending[0].resolve('older'));
  expect(container.textContent).toBe('newer');
  await act(async () => root.unmount());
});
