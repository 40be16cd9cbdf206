// Shared pieces of the browser benchmarks: the host's command call, the
// shop's first-run set-up, chromium signed in as the shop's administrator,
// and the median of a run's figures.
import { chromium } from 'playwright-core';
import { hostInvoker } from '../tests/browser/harness.mjs';

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** `body`'s time in ms and its value. */
export async function timed(body) {
  const started = Date.now();
  const value = await body();
  return [Date.now() - started, value];
}

/** `call`'s times over `runs` runs and its last value; a command the build lacks gives null. */
export async function timedRuns(runs, call) {
  const times = [];
  let value = null;
  for (let run = 0; run < runs; run++) {
    try {
      const [ms, v] = await timed(call);
      times.push(ms);
      value = v;
    } catch (e) {
      if (String(e).includes('Unknown command') || String(e).includes('not found')) return null;
      throw e;
    }
  }
  return { times, value };
}

/** The test host's peak resident memory so far in MiB (bench/on_test_host.sh gives its process id), or null. */
export async function hostPeakMiB() {
  const pid = process.env.QS_TEST_HOST_PID;
  if (!pid) return null;
  const { readFile } = await import('node:fs/promises');
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const kb = Number(/VmHWM:\s+(\d+) kB/.exec(status)?.[1]);
  return Number.isFinite(kb) ? Math.round(kb / 1024) : null;
}

/**
 * The test host's peak memory so far in MiB (null when unknown), after which
 * its peak starts over from what it holds now: a later hostPeakMiB() tells
 * the peak of what came after. The start's set-up of a copied shop (an
 * upgrade that reads the whole file through the memory map) then no longer
 * stands in for the screens' own peak.
 */
export async function restartHostPeak() {
  const before = await hostPeakMiB();
  const pid = process.env.QS_TEST_HOST_PID;
  if (pid) {
    const { writeFile } = await import('node:fs/promises');
    await writeFile(`/proc/${pid}/clear_refs`, '5').catch(() => {});
  }
  return before;
}

/**
 * Times `runs` openings of the sidebar's `screen` from the about screen to
 * the moment `firstRow` stands on it.
 */
export async function screenOpenings(page, screen, firstRow, runs = 5) {
  const times = [];
  for (let run = 0; run < runs; run++) {
    await page.locator('aside [data-screen="about"]').click();
    await page.locator(firstRow).waitFor({ state: 'detached' });
    const started = Date.now();
    await page.locator(`aside [data-screen="${screen}"]`).click();
    await page.locator(firstRow).waitFor();
    times.push(Date.now() - started);
  }
  return times;
}

/** Sets the shop up on the host at `baseUrl`; gives the host's command call. */
export async function setUpShop(baseUrl) {
  const invoke = hostInvoker(baseUrl);
  await invoke('complete_setup', { settings: { company_name: 'Bench Laundry', region: 'UAE' }, adminName: 'Bench', adminPassword: 'bench-pass-1' });
  return invoke;
}

/** setUpShop, then the host's peak memory at its start and the set-up printed. */
export async function setUpShopAndPeak(baseUrl) {
  const invoke = await setUpShop(baseUrl);
  console.log(`test host peak memory at its start and the shop's set-up: ${(await restartHostPeak()) ?? '?'} MiB`);
  return invoke;
}

/** Prints a run of timedRuns: "<what>: median N ms (each run's ms)". */
export const printFigures = (what, run) => console.log(`${what}: median ${median(run.times)} ms (${run.times.join(', ')})`);

/** The first 200 rows of the page command `command` timed over `runs` runs and printed, or a line saying the build has none. */
export async function firstPageFigures(invoke, command, runs, args = {}) {
  const first = await timedRuns(runs, () => invoke(command, { ...args, limit: 200, offset: 0 }));
  if (first) printFigures(`${command} first 200 of ${first.value.total} over HTTP`, first);
  else console.log(`${command}: not in this build`);
}

/** Chromium on the host's page with the administrator signed in; `timeout` for slow screens. */
export async function openSignedIn(baseUrl, timeout = 30000) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.setDefaultTimeout(timeout);
  await page.goto(baseUrl);
  await signIn(page);
  return { browser, page };
}

/** Signs the administrator in on the page's sign-in form; resolves when the sidebar stands. */
export async function signIn(page) {
  await page.locator('[name="username"]').fill('admin');
  await page.locator('[name="password"]').fill('bench-pass-1');
  await page.getByRole('button', { name: 'Sign In to POS' }).click();
  await page.locator('aside [data-screen="dashboard"]').waitFor();
}
