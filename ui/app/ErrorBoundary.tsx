import { Component, type ErrorInfo, type ReactNode } from 'react';

interface State {
  error: Error | null;
}

/**
 * Replaces the whole page with a restart card when drawing the frame fails.
 * A screen's own failure stays in its place (`ScreenSwitch`).
 */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('Uncaught error in Sudvance:', error, info.componentStack);
  }

  render() {
    if (!this.state.error) return this.props.children;
    return (
      <div className="flex h-full w-full items-center justify-center bg-page p-4">
        <div className="w-full max-w-md rounded-lg border border-line bg-white p-6 text-center shadow-lg">
          <div className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-red-100 text-2xl font-bold text-red-600">
            !
          </div>
          <h1 className="mt-3 text-lg font-bold text-ink">Application Error</h1>
          <pre className="mt-3 max-h-32 overflow-auto rounded-md bg-red-50 p-2 text-left font-mono text-xs whitespace-pre-wrap text-red-700">
            {String(this.state.error.message || this.state.error)}
          </pre>
          <button
            type="button"
            onClick={() => window.location.reload()}
            className="mt-4 w-full rounded-md bg-brand py-2 text-sm font-semibold text-white hover:bg-brand-dark"
          >
            Restart Application
          </button>
        </div>
      </div>
    );
  }
}
