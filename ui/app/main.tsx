import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { callCommand } from '../shared/api/callCommand';

function App() {
  const [version, setVersion] = useState('');
  useEffect(() => {
    callCommand<string>('get_app_version').then(setVersion, (e) => setVersion(String(e)));
  }, []);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', height: '100vh', fontFamily: 'sans-serif', background: '#F9F7F4' }}>
      <h1 style={{ fontSize: 20, fontWeight: 800, color: '#1C1816' }}>Sudvance Enterprise</h1>
      <p data-testid="app-version" style={{ fontSize: 12, color: '#6B6059' }}>{version}</p>
    </div>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
