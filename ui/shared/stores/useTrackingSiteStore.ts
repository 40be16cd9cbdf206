import { create } from 'zustand';
import { callCommand } from '../api/callCommand';

interface TrackingSiteState {
  /** The public tracking site's origin (an installation value), "" until loaded or outside the shell. */
  baseUrl: string;
  load: () => Promise<void>;
}

/** Where the QR codes of receipts and labels lead. */
export const useTrackingSiteStore = create<TrackingSiteState>((set) => ({
  baseUrl: '',
  load: async () => {
    try {
      set({ baseUrl: await callCommand('get_tracking_base_url') });
    } catch (error) {
      console.error('Failed to read the tracking site address:', error);
    }
  },
}));
