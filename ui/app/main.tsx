import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// Inter ships inside the bundle (Latin and Latin-extended only): the page
// never fetches a web font. Other scripts use the system's fonts.
import '@fontsource/inter/latin-400.css';
import '@fontsource/inter/latin-500.css';
import '@fontsource/inter/latin-600.css';
import '@fontsource/inter/latin-700.css';
import '@fontsource/inter/latin-ext-400.css';
import '@fontsource/inter/latin-ext-500.css';
import '@fontsource/inter/latin-ext-600.css';
import '@fontsource/inter/latin-ext-700.css';
import '../shared/styles/index.css';
// Imported first so the language and writing direction are set before anything renders.
import '../shared/i18n/useLanguageStore';
import { App } from './App';
import { ErrorBoundary } from './ErrorBoundary';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ErrorBoundary>
      <App />
    </ErrorBoundary>
  </StrictMode>,
);
