import { useEffect, useRef, type ReactNode } from 'react';

/**
 * One stack of the open layers (suggestion lists, dialogs, drawers, sheets)
 * for the whole page. Escape closes the topmost; a screen's own keys run
 * only while none is open, so a key meant for a dialog never reaches the
 * screen behind it (which may throw away unsaved work).
 */
interface OpenLayer {
  order: number;
  escape: () => void;
}

const layers = new Set<OpenLayer>();
const screenKeys = new Set<{ current: (e: KeyboardEvent) => void }>();
// Layers are ordered by when they were first rendered open: a parent renders
// before the child it opens, while effects would run the other way round.
let opened = 0;

function onKeyDown(e: KeyboardEvent) {
  if (e.isComposing) return;
  if (layers.size > 0) {
    if (e.key !== 'Escape') return;
    let top: OpenLayer | undefined;
    for (const layer of layers) if (!top || layer.order > top.order) top = layer;
    e.preventDefault();
    top!.escape();
    return;
  }
  for (const handler of [...screenKeys]) handler.current(e);
}

function listen() {
  if (layers.size + screenKeys.size === 1) window.addEventListener('keydown', onKeyDown);
}

function unlisten() {
  if (layers.size + screenKeys.size === 0) window.removeEventListener('keydown', onKeyDown);
}

/** Marks a layer open while mounted and `open`; Escape, while it is the topmost, calls `onEscape`. */
export function useLayer(onEscape: () => void, open = true): void {
  const order = useRef(0);
  const wasOpen = useRef(false);
  if (open && !wasOpen.current) order.current = ++opened;
  wasOpen.current = open;
  const escape = useRef(onEscape);
  escape.current = onEscape;
  useEffect(() => {
    if (!open) return;
    const layer = { order: order.current, escape: () => escape.current() };
    layers.add(layer);
    listen();
    return () => {
      layers.delete(layer);
      unlisten();
    };
  }, [open]);
}

/** A screen's own key handler: it sees the page's key presses only while no layer is open. */
export function useScreenKeys(onKey: (e: KeyboardEvent) => void): void {
  const handler = useRef(onKey);
  handler.current = onKey;
  useEffect(() => {
    const entry = handler;
    screenKeys.add(entry);
    listen();
    return () => {
      screenKeys.delete(entry);
      unlisten();
    };
  }, []);
}

/** Puts a layer drawn by a component that knows nothing of the stack (the invoice preview) on it. */
export function Layer({ onEscape, children }: { onEscape: () => void; children: ReactNode }) {
  useLayer(onEscape);
  return children;
}
