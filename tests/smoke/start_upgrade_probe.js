// Added to the app's page by start_upgrade.sh (through qs_shell_probe,
// after probe_mark.js),
// which starts the program on a database of an older schema and holds its
// upgrade until it has seen the splash. The page marks the window's top left corner:
//   magenta  the splash says the shop's database is being updated;
//   green    a command asked while the start still ran was then answered;
//   red      that command failed.
(() => {
  'use strict';
  const bridge = window.__QS_BRIDGE__;
  if (!bridge) return;
  const mark = (colour) => qsProbeMark('left:0;top:0;width:24px;height:24px', colour);
  let answered = false;
  const watch = () => {
    if (answered) return;
    const status = document.querySelector('[data-testid="startup-upgrade"]');
    if (status && status.textContent.includes("Updating the shop's database")) mark('#ff00ff');
    setTimeout(watch, 50);
  };
  window.addEventListener('DOMContentLoaded', () => {
    watch();
    bridge.invoke('is_first_run', {}).then(
      () => { answered = true; mark('#00ff00'); },
      (error) => { answered = true; mark('#ff0000'); console.error('probe: ' + error); });
  });
})();
