import { create } from 'zustand';

interface NavigationState {
  activeScreen: string;
  /** The tab the settings screen opens on next, which it takes once; null: its first tab. */
  settingsTab: string | null;
  setScreen: (screen: string) => void;
  /** Shows the settings screen on `tab`. */
  openSettingsTab: (tab: string) => void;
}

/** The shown screen's id; in memory only, so every page load starts on the dashboard. */
export const useNavigationStore = create<NavigationState>((set) => ({
  activeScreen: 'dashboard',
  settingsTab: null,
  setScreen: (screen) => set({ activeScreen: screen }),
  openSettingsTab: (tab) => set({ activeScreen: 'settings', settingsTab: tab }),
}));

/** The tab asked of the settings screen, if any, which no later opening gets again. */
export function takeSettingsTab(): string | null {
  const tab = useNavigationStore.getState().settingsTab;
  if (tab !== null) useNavigationStore.setState({ settingsTab: null });
  return tab;
}

declare global {
  interface Window {
    useNavigationStore?: typeof useNavigationStore;
    __setScreen?: (screen: string) => void;
  }
}

window.useNavigationStore = useNavigationStore;
