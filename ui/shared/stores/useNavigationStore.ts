import { create } from 'zustand';

interface NavigationState {
  activeScreen: string;
  setScreen: (screen: string) => void;
}

/** The shown screen's id; in memory only, so every page load starts on the dashboard. */
export const useNavigationStore = create<NavigationState>((set) => ({
  activeScreen: 'dashboard',
  setScreen: (screen) => set({ activeScreen: screen }),
}));

declare global {
  interface Window {
    useNavigationStore?: typeof useNavigationStore;
    __setScreen?: (screen: string) => void;
  }
}

window.useNavigationStore = useNavigationStore;
