import { create } from 'zustand';
import { persist, type StorageValue } from 'zustand/middleware';
import { callCommand, signOutOfServer } from '../api/callCommand';
import { errorText } from '../api/errorText';
import type { LoginResult, SettingsMap } from '../api/records';
import { onSessionEnded } from '../api/serverSession';
import { useCompanyStore } from './useCompanyStore';


interface AuthState {
  user: LoginResult | null;
  isAuthenticated: boolean;
  isFirstRun: boolean;
  isLoading: boolean;
  error: string | null;
  hydrated: boolean;
  checkFirstRun: () => Promise<void>;
  completeSetup: (settings: SettingsMap, adminName: string, adminPassword: string) => Promise<boolean>;
  login: (username: string, password: string) => Promise<boolean>;
  logout: () => void;
  clearError: () => void;
  setHydrated: (hydrated: boolean) => void;
}

export const AUTH_STORAGE_KEY = 'auth-storage';

type PersistedAuth = Pick<AuthState, 'user' | 'isAuthenticated' | 'isFirstRun'>;

function isLoginResult(value: unknown): value is LoginResult {
  const v = value as LoginResult | null;
  return (
    typeof v === 'object' &&
    v !== null &&
    typeof v.id === 'number' &&
    typeof v.username === 'string' &&
    typeof v.role === 'string' &&
    typeof v.name === 'string'
  );
}

/**
 * Reads the stored entry, handing back only a well-formed one. Text that is
 * not JSON, or a state of the wrong shape, reads as nothing stored, so the
 * page starts signed out instead of waiting for a restore that cannot finish.
 */
function readStoredAuth(name: string): StorageValue<PersistedAuth> | null {
  try {
    const raw = localStorage.getItem(name);
    if (raw === null) return null;
    const parsed = JSON.parse(raw);
    const state = parsed?.state;
    const shapeOk =
      typeof state === 'object' &&
      state !== null &&
      (state.user === null || state.user === undefined || isLoginResult(state.user)) &&
      (state.isAuthenticated === undefined || typeof state.isAuthenticated === 'boolean') &&
      (state.isFirstRun === undefined || typeof state.isFirstRun === 'boolean') &&
      !(state.isAuthenticated === true && !isLoginResult(state.user));
    if (shapeOk) return parsed;
  } catch {
    // Falls through to "nothing stored".
  }
  console.warn('Ignoring a damaged "auth-storage" entry; starting signed out.');
  return null;
}

/** The signed-in user and whether the first-run set-up is still due; kept across restarts. */
export const useAuthStore = create<AuthState>()(
  persist<AuthState, [], [], PersistedAuth>(
    (set) => ({
      user: null,
      isAuthenticated: false,
      isFirstRun: true,
      isLoading: false,
      error: null,
      hydrated: false,
      checkFirstRun: async () => {
        set({ isLoading: true, error: null });
        try {
          set({ isFirstRun: Boolean(await callCommand('is_first_run')) });
        } catch (error) {
          set({ error: errorText(error) });
        }
        set({ isLoading: false });
      },
      completeSetup: async (settings, adminName, adminPassword) => {
        set({ isLoading: true, error: null });
        try {
          await callCommand('complete_setup', { settings, adminName, adminPassword });
          await useCompanyStore.getState().loadCompany();
          set({ isFirstRun: false, isLoading: false });
          return true;
        } catch (error) {
          set({ error: errorText(error), isLoading: false });
          return false;
        }
      },
      login: async (username, password) => {
        set({ isLoading: true, error: null });
        try {
          const user = await callCommand('login', { username, password });
          await useCompanyStore.getState().loadCompany();
          set({ user, isAuthenticated: true, isLoading: false });
          return true;
        } catch (error) {
          set({ error: errorText(error), isLoading: false });
          return false;
        }
      },
      logout: () => {
        void signOutOfServer();
        set({ user: null, isAuthenticated: false });
      },
      clearError: () => set({ error: null }),
      setHydrated: (hydrated) => set({ hydrated }),
    }),
    {
      name: AUTH_STORAGE_KEY,
      version: 0,
      storage: {
        getItem: readStoredAuth,
        setItem: (name, value) => localStorage.setItem(name, JSON.stringify(value)),
        removeItem: (name) => localStorage.removeItem(name),
      },
      partialize: (state) => ({
        user: state.user,
        isAuthenticated: state.isAuthenticated,
        isFirstRun: state.isFirstRun,
      }),
    },
  ),
);

// Browser storage is read synchronously, so the restore has ended here,
// whether it found a state or not.
useAuthStore.setState({ hydrated: true });

// The server terminal ended this terminal's session: the sign-in screen
// shows why (its error banner) until the next attempt.
onSessionEnded((reason) => useAuthStore.setState({ user: null, isAuthenticated: false, error: reason || null }));
