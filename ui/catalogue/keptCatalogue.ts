import type { CatalogItem, CatalogListEntry } from '../shared/api/records';
import { useAuthStore } from '../shared/stores/useAuthStore';

export interface CatalogueLists {
  items: CatalogItem[];
  categories: CatalogListEntry[];
  services: CatalogListEntry[];
}

/**
 * The lists Services & Rates last showed, kept while the same sign-in lasts:
 * a catalogue of thousands of items takes a while to arrive, so the screen
 * opens on them at once and loads them anew behind. Any change of the signed-in
 * user (sign-out, another account, another server) forgets them, so one
 * shop's or user's lists never stand on another's screen.
 */
let kept: CatalogueLists | null = null;

useAuthStore.subscribe((state, previous) => {
  if (state.user !== previous.user) kept = null;
});

export function keptCatalogue(): CatalogueLists | null {
  return kept;
}

export function keepCatalogue(lists: CatalogueLists): void {
  kept = useAuthStore.getState().user ? lists : null;
}
