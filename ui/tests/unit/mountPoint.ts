import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';

/** Where a test renders: a container on the page and a React root in it. */
export type MountPoint = { container: HTMLDivElement; root: Root };

/** A new container appended to the page, with a React root in it. */
export function mountPoint(): MountPoint {
  const container = document.createElement('div');
  document.body.append(container);
  return { container, root: createRoot(container) };
}

/** Unmounts what the root shows and takes its container off the page. */
export function removeMountPoint({ container, root }: MountPoint) {
  act(() => root.unmount());
  container.remove();
}
