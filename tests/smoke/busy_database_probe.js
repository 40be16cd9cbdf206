// Added to the app's page by busy_database.sh (through qs_shell_probe,
// after probe_mark.js).
// Once the test's other connection holds the database's write lock, the page
// asks for a write, then keeps asking the shell whether the window is
// maximized while the write waits (asking again each time the write gives
// up on the lock). It paints the whole window:
//   grey  the write was asked for;
//   green three shell answers came while the write still waited;
//   blue  the write then succeeded;
//   red   it failed, or the shell did not answer while it waited.
(() => {
  'use strict';
  const bridge = window.__QS_BRIDGE__;
  if (!bridge) return;
  const HELD = '@HELD@';
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const paint = (colour) => qsProbeMark('inset:0', colour);
  const run = async () => {
    for (;;) {
      try {
        await bridge.invoke('read_app_text_file', { path: HELD });
        break;
      } catch {
        await sleep(100);
      }
    }
    paint('#808080');
    // The write waits for the lock up to the busy timeout and is then asked
    // for again, for as long as the test holds the lock.
    let answers = 0;
    let outcome = null;
    while (outcome === null || outcome.includes('database is locked')) {
      outcome = null;
      bridge.invoke('update_setting', { key: 'probe_marker', value: 'written' }).then(
        () => { outcome = 'ok'; },
        (error) => { outcome = String(error); });
      while (outcome === null) {
        const maximized = await bridge.send('window.is_maximized');
        if (outcome !== null) break;
        if (typeof maximized === 'boolean') answers += 1;
        if (answers >= 3) paint('#00ff00');
        await sleep(50);
      }
    }
    paint(outcome === 'ok' && answers >= 3 ? '#0000ff' : '#ff0000');
    if (outcome !== 'ok') console.error('probe: the write failed: ' + outcome);
  };
  window.addEventListener('DOMContentLoaded', () => { run(); });
})();
