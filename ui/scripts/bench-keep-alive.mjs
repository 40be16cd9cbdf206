// The test host's answer time for one command called 60 times on one
// kept-alive connection (as a page's fetches reuse theirs), against one new
// connection per call. Run through bench/on_test_host.sh, which gives the
// host's address:
//
//   bash bench/on_test_host.sh ui/scripts/bench-keep-alive.mjs [build folder]
import http from 'node:http';
import { median } from './benchShop.mjs';

const CALLS = 60;
const base = new URL(process.argv[2]);

/** One get_app_version call on `agent`; its time in ms. */
function call(agent) {
  const body = JSON.stringify({ cmd: 'get_app_version', args: {} });
  const started = process.hrtime.bigint();
  return new Promise((resolve, reject) => {
    const req = http.request(
      {
        host: base.hostname,
        port: base.port,
        path: '/invoke',
        method: 'POST',
        agent,
        headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) },
      },
      (res) => {
        res.resume();
        res.on('end', () => {
          if (res.statusCode !== 200) reject(new Error(`status ${res.statusCode}`));
          else resolve(Number(process.hrtime.bigint() - started) / 1e6);
        });
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

async function run(label, agentFor) {
  const times = [];
  for (let i = 0; i < CALLS; i++) times.push(await call(agentFor()));
  const ms = median(times).toFixed(2);
  console.log(`${label}: ${CALLS} calls, median ${ms} ms, max ${Math.max(...times).toFixed(2)} ms`);
}

const kept = new http.Agent({ keepAlive: true, maxSockets: 1 });
await run('one kept-alive connection', () => kept);
kept.destroy();
await run('a new connection per call', () => new http.Agent({ keepAlive: false }));
