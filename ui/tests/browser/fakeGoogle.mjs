// A stand-in for Google's sign-in and Drive services on 127.0.0.1, for the
// browser test of the cloud-drive card. It checks what the program sends the
// way the provider would (client, redirect address, PKCE verifier, bearer
// tokens, folder and upload bodies) and records each request; every refusal
// is kept in `problems` for the test to report.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';

export const AUTH_CODE = '4/0AX4XfWh-browser-test-code';
export const EMAIL = 'shop@example.com';
const FOLDER_QUERY = "name='Sudvance_Backups' and mimeType='application/vnd.google-apps.folder' and trashed=false";
const BOUNDARY = '------------------------ojtrysnqwckhrtncqeqzgn0544';

/**
 * Starts the fake. `client` holds the installation's client id and secret;
 * `backupsDir` is where the uploaded archives must come from.
 */
export async function startFakeGoogle({ client, backupsDir }) {
  const requests = [];
  const problems = [];
  const tokens = new Set();
  const folders = [];
  let challenge = null;
  let issued = 0;

  const expect = (ok, what) => {
    if (!ok) problems.push(what);
    return ok;
  };
  const json = (res, status, body) => {
    res.writeHead(status, { 'Content-Type': 'application/json; charset=UTF-8' });
    res.end(JSON.stringify(body));
  };
  const bearerOk = (req) => tokens.has((req.headers.authorization ?? '').replace(/^Bearer /, ''));

  const server = createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      const url = new URL(req.url, 'http://fake');
      const line = `${req.method} ${url.pathname}`;
      // The browser asks for the sign-in page's icon on its own.
      if (line === 'GET /favicon.ico') return json(res, 404, {});
      requests.push(line);

      if (line === 'GET /o/oauth2/v2/auth') {
        const q = url.searchParams;
        expect(q.get('client_id') === client.id, 'sign-in page: client_id');
        expect(q.get('redirect_uri') === 'http://127.0.0.1:8989/callback', 'sign-in page: redirect_uri');
        expect(q.get('response_type') === 'code' && q.get('access_type') === 'offline', 'sign-in page: response_type, access_type');
        expect(q.get('code_challenge_method') === 'S256' && (q.get('state') ?? '').length >= 32, 'sign-in page: state, PKCE');
        challenge = q.get('code_challenge');
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        res.end(`<!DOCTYPE html><html><body><p>Copy this code, switch to your application and paste it there:</p><p id="code">${AUTH_CODE}</p></body></html>`);
        return;
      }
      if (line === 'POST /token') {
        const form = new URLSearchParams(body.toString('utf8'));
        if (!expect(form.get('client_id') === client.id && form.get('client_secret') === client.secret, 'token: client')) {
          return json(res, 401, { error: 'invalid_client' });
        }
        const access = `access-${++issued}`;
        tokens.add(access);
        if (form.get('grant_type') === 'authorization_code') {
          const verifier = form.get('code_verifier') ?? '';
          const ok =
            expect(form.get('code') === AUTH_CODE, 'token: code') &&
            expect(form.get('redirect_uri') === 'http://127.0.0.1:8989/callback', 'token: redirect_uri') &&
            expect(createHash('sha256').update(verifier).digest('base64url') === challenge, 'token: PKCE verifier');
          if (!ok) return json(res, 400, { error: 'invalid_grant' });
          tokens.add('refresh-1');
          return json(res, 200, { access_token: access, refresh_token: 'refresh-1', expires_in: 3599, token_type: 'Bearer' });
        }
        if (!expect(form.get('refresh_token') === 'refresh-1', 'token: refresh token')) return json(res, 400, { error: 'invalid_grant' });
        return json(res, 200, { access_token: access, expires_in: 3599, token_type: 'Bearer' });
      }
      if (!expect(bearerOk(req), `${line}: bearer token`)) return json(res, 401, { error: { code: 401 } });
      if (line === 'GET /oauth2/v3/userinfo') return json(res, 200, { email: EMAIL, name: 'Shop Owner' });
      if (line === 'GET /drive/v3/files') {
        expect(url.searchParams.get('q') === FOLDER_QUERY, 'folder search: query');
        return json(res, 200, { files: folders.map((id) => ({ id, name: 'Sudvance_Backups' })) });
      }
      if (line === 'POST /drive/v3/files') {
        const ok = body.toString('utf8') === '{"mimeType":"application/vnd.google-apps.folder","name":"Sudvance_Backups"}';
        if (!expect(ok, 'folder creation: body')) return json(res, 400, {});
        folders.push(`folder-${folders.length + 1}`);
        return json(res, 200, { id: folders.at(-1), name: 'Sudvance_Backups' });
      }
      if (line === 'POST /upload/drive/v3/files') {
        expect(url.search === '?uploadType=multipart', 'upload: query');
        expect(req.headers['content-type'] === `multipart/related; boundary=${BOUNDARY}`, 'upload: content type');
        const text = body.toString('latin1');
        const metadata = text.match(/\r\n\r\n(\{.*?\})\r\n/);
        const meta = metadata ? JSON.parse(metadata[1]) : {};
        expect(JSON.stringify(meta.parents) === JSON.stringify([folders[0]]), 'upload: parent folder');
        const zipStart = text.indexOf('Content-Type: application/zip\r\n\r\n') + 'Content-Type: application/zip\r\n\r\n'.length;
        const zipEnd = text.lastIndexOf(`\r\n--${BOUNDARY}--\r\n`);
        let onDisk = null;
        try {
          onDisk = readFileSync(join(backupsDir, meta.name ?? ''));
        } catch {
          // missing: reported below
        }
        expect(onDisk !== null && body.subarray(zipStart, zipEnd).equals(onDisk), `upload: archive bytes of ${meta.name}`);
        return json(res, 200, { id: `file-${requests.length}`, name: meta.name });
      }
      expect(false, `unexpected request ${line}`);
      json(res, 404, {});
    });
  });
  await new Promise((resolveListen) => server.listen(0, '127.0.0.1', resolveListen));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests,
    problems,
    close: () => new Promise((resolveClose) => server.close(resolveClose)),
  };
}
