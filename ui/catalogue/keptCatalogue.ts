import { callCommand } from '../shared/api/callCommand';
import type { CatalogItem, CatalogListEntry } from '../shared/api/records';
import { sameJson } from '../shared/helpers/sameJson';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { searchTextsOf } from './pricingLogic';

export interface CatalogueLists {
  items: CatalogItem[];
  categories: CatalogListEntry[];
  services: CatalogListEntry[];
}

/**
 * The lists Services & Rates last loaded, kept while the same sign-in lasts:
 * a catalogue of thousands of items takes a while to arrive, so the screen
 * opens on them at once and loads them anew behind. Any change of the signed-in
 * user (sign-out, another account, another server) forgets them and any load
 * on its way, so one shop's or user's lists never stand on another's screen.
 */
let kept: CatalogueLists | null = null;
let loading: Promise<CatalogueLists> | null = null;
// Counts the changes of user: a load asked before the latest one keeps nothing.
let signIn = 0;
// Numbers the loads as asked; an answer older than the kept one is not kept.
let asked = 0;
let keptAsked = 0;

useAuthStore.subscribe((state, previous) => {
  if (state.user === previous.user) return;
  kept = null;
  loading = null;
  signIn += 1;
});

export function keptCatalogue(): CatalogueLists | null {
  return kept;
}

// A list equal to the kept one comes back as the kept one itself, so a
// reload that changed nothing leaves the screen's state untouched.
function unlessKept<T>(loaded: T, before: T | undefined): T {
  return before !== undefined && sameJson(loaded, before) ? before : loaded;
}

/**
 * Asks for the catalogue's three lists anew (after a change, or behind kept
 * lists) and keeps the answer for the next opening while the user who asked
 * is still signed in and no later answer is kept. Each list that equals the
 * kept one resolves as that same array. Rejects with the first failed call's
 * error; nothing is kept then.
 */
export function loadCatalogue(): Promise<CatalogueLists> {
  const askedIn = signIn;
  const number = ++asked;
  const load = Promise.all([callCommand('get_items'), callCommand('get_categories'), callCommand('get_services')]).then(
    ([items, categories, services]) => {
      const lists = {
        items: unlessKept(items, kept?.items),
        categories: unlessKept(categories, kept?.categories),
        services: unlessKept(services, kept?.services),
      };
      if (askedIn === signIn && number > keptAsked && useAuthStore.getState().user) {
        kept = lists;
        keptAsked = number;
        searchTextsOf(lists.items);
      }
      return lists;
    },
  );
  loading = load;
  const done = () => {
    if (loading === load) loading = null;
  };
  load.then(done, done);
  return load;
}

/** The load on its way (the prefetch after sign-in, or one behind an earlier opening), or null. */
export function catalogueOnItsWay(): Promise<CatalogueLists> | null {
  return loading;
}

/**
 * Loads the lists ahead of the screen (in idle time after sign-in) when none
 * are kept or on their way. A failure is left for the screen's own load to
 * show; never rejects.
 */
export function prefetchCatalogue(): void {
  if (kept || loading || !useAuthStore.getState().user) return;
  loadCatalogue().catch(() => {});
}
