// Added to the app's page by bridge_answers.sh (through qs_shell_probe).
// Calls each command of the test's list through the window's bridge and
// writes what the page received, written back as JSON, to
// @OUT@/answer-<n>.json; then times @ROUNDS@ calls of a large list_orders
// into @OUT@/timings.txt (one a line, with the share the page spends
// parsing the answer's text) and writes
// @OUT@/done.txt, or error.txt on a failure.
(() => {
  'use strict';
  const bridge = window.__QS_BRIDGE__;
  if (!bridge || window.top !== window) return;
  const out = '@OUT@';
  const calls = @CALLS@;
  const write = (name, content) => bridge.invoke('write_app_text_file', { path: `${out}/${name}`, content });
  const run = async () => {
    for (const [n, [cmd, args]] of calls.entries()) {
      await write(`answer-${n}.json`, JSON.stringify(await bridge.invoke(cmd, args)));
    }
    const timings = [];
    for (let i = 0; i < @ROUNDS@; i++) {
      const started = performance.now();
      const rows = await bridge.invoke('list_orders', { limit: @ROWS@, offset: 0 });
      const took = performance.now() - started;
      // What a page pays to parse that answer anyway, over the test host too.
      const text = JSON.stringify(rows);
      const parseStarted = performance.now();
      JSON.parse(text);
      timings.push(`${Math.round(took)} ms, ${rows.length} rows, ${Math.round(performance.now() - parseStarted)} ms of it parsing`);
    }
    await write('timings.txt', timings.join('\n') + '\n');
    await write('done.txt', 'ok\n');
  };
  window.addEventListener('DOMContentLoaded', () => {
    run().catch((error) => write('error.txt', `${error}\n${(error && error.stack) || ''}`));
  });
})();
