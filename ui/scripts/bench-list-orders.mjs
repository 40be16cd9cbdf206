// A 20,000-row list_orders called from the page in Debian's chromium against
// the headless test host: the time from the call to the decoded rows, the
// figure the desktop window's bridge is compared with (its own figure comes
// from tests/smoke/bridge_answers.sh). Prints figures; never fails.
//
//   node scripts/bench-list-orders.mjs <host address>
import { median, openSignedIn, setUpShop } from './benchShop.mjs';

const ROWS = 20000;
const ROUNDS = 5;
const baseUrl = process.argv[2];
await setUpShop(baseUrl);
const { browser, page } = await openSignedIn(baseUrl);
try {
  const times = await page.evaluate(
    async ({ rows, rounds }) => {
      const out = [];
      for (let i = 0; i < rounds; i++) {
        const started = performance.now();
        const list = await window.__QS_BRIDGE__.invoke('list_orders', { limit: rows, offset: 0 });
        if (list.length !== rows) throw new Error(`${list.length} rows`);
        out.push(Math.round(performance.now() - started));
      }
      return out;
    },
    { rows: ROWS, rounds: ROUNDS },
  );
  console.log(`list_orders of ${ROWS} rows in the test host's page: ${times.join(' ')} ms (median ${median(times)})`);
} finally {
  await browser.close();
}
