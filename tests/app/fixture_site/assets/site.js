const shell = window.__SUDVANCE__;
if (shell) {
  shell.invoke('get_app_version').then(
    (v) => { document.getElementById('version').textContent = 'Version ' + v; },
    (e) => { document.getElementById('version').textContent = String(e); });
}
