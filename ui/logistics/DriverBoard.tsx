import { useEffect, useMemo, useState } from 'react';
import { CheckCircle2, MapPin, Phone, RefreshCw, RotateCcw, Search } from 'lucide-react';
import { callCommand } from '../shared/api/callCommand';
import { errorText } from '../shared/api/errorText';
import type { PickupDeliveryRow } from '../shared/api/records';
import { openExternalUrl } from '../shared/helpers/openExternalUrl';
import { useAuthStore } from '../shared/stores/useAuthStore';
import { inputClass } from '../shared/ui/form';
import { BOARD_TABS, boardCounts, boardStatusLabel, boardTasks, mapsSearchUrl, type BoardTab } from './scheduleLogic';
import { SignatureDialog } from './SignatureDialog';
import { useLatestLoad } from '../shared/helpers/useLatestLoad';

const cardButton = 'flex flex-1 items-center justify-center gap-1 rounded-md border border-line py-2 text-xs font-semibold';

function BoardCard({ task, onDone, onReopen }: { task: PickupDeliveryRow; onDone: () => void; onReopen: () => void }) {
  const completed = task.status === 'COMPLETED';
  return (
    <div className="rounded-xl border border-line bg-white p-3 text-sm" data-task={task.id}>
      <div className="flex items-center justify-between">
        <span className={`rounded px-2 py-0.5 text-[10px] font-bold ${task.type === 'PICKUP' ? 'bg-sky-100 text-sky-800' : 'bg-violet-100 text-violet-800'}`}>
          {task.type} · {task.order_number}
        </span>
        <span className={`rounded px-2 py-0.5 text-[10px] font-bold ${completed ? 'bg-green-100 text-green-800' : 'bg-amber-100 text-amber-800'}`}>
          {boardStatusLabel(task.status)}
        </span>
      </div>
      <div className="mt-2 font-bold text-ink">{task.customer_name}</div>
      {task.time_slot_name && <div className="text-xs text-ink-soft">{task.time_slot_name}</div>}
      <div className="text-xs text-ink">{task.address || 'Address not specified'}</div>
      {task.notes && <div className="text-xs text-ink-soft">Note: {task.notes}</div>}
      <div className="mt-3 flex gap-2">
        <a href={`tel:${task.customer_mobile}`} className={`${cardButton} text-ink`}>
          <Phone size={14} /> Call
        </a>
        <button type="button" disabled={!task.address} className={`${cardButton} text-ink disabled:opacity-50`} onClick={() => openExternalUrl(mapsSearchUrl(task.address ?? ''))}>
          <MapPin size={14} /> GPS
        </button>
        {completed ? (
          <button type="button" className={`${cardButton} text-amber-800`} onClick={onReopen}>
            <RotateCcw size={14} /> Reopen
          </button>
        ) : (
          <button type="button" className={`${cardButton} bg-green-600 text-white`} onClick={onDone}>
            <CheckCircle2 size={14} /> Done
          </button>
        )}
      </div>
    </div>
  );
}

const NO_TASKS: PickupDeliveryRow[] = [];
const loadTodayTasks = () => callCommand('list_today_pickup_delivery');

/**
 * The driver board: today's pickups and deliveries as touch-friendly cards,
 * searched and split by tab on the page, with call, map and the customer's
 * signature. Its failures go to the console; the list stays as it was.
 */
export function DriverBoard() {
  const userId = useAuthStore((s) => s.user?.id ?? 1);
  const [search, setSearch] = useState('');
  const [tab, setTab] = useState<BoardTab>('ALL');
  const [signing, setSigning] = useState<PickupDeliveryRow | null>(null);
  const { data: tasks, loading, error, load } = useLatestLoad(loadTodayTasks, NO_TASKS, errorText);

  useEffect(() => {
    if (error) console.error('Failed to load driver assignments:', error);
  }, [error]);

  const reopen = async (task: PickupDeliveryRow) => {
    try {
      await callCommand('update_pickup_delivery_status', { id: task.id, status: 'SCHEDULED', userId });
      load();
    } catch (e) {
      console.error('Failed to reopen the task:', e);
    }
  };

  const counts = useMemo(() => boardCounts(tasks), [tasks]);
  const shown = useMemo(() => boardTasks(tasks, search, tab), [tasks, search, tab]);

  return (
    <div className="space-y-3 p-3" data-testid="driver-board">
      <div className="flex items-center justify-between">
        <div>
          <h1 className="text-lg font-bold text-ink">Driver Logistics Board</h1>
          <p className="text-xs text-ink-soft">Route &amp; Delivery Assignments</p>
        </div>
        <button type="button" aria-label="Refresh" onClick={load} className="rounded-full border border-line p-2 text-ink">
          <RefreshCw size={16} className={loading ? 'animate-spin' : ''} />
        </button>
      </div>
      <label className="relative block">
        <Search size={14} className="absolute top-3 left-3 text-ink-soft" />
        <input
          name="boardSearch"
          placeholder="Search order #, customer name, mobile..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          className={`${inputClass} pl-8`}
        />
      </label>
      <div className="flex gap-1 overflow-x-auto">
        {BOARD_TABS.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            data-board-tab={id}
            onClick={() => setTab(id)}
            className={`rounded-full px-3 py-1 text-xs font-semibold whitespace-nowrap ${tab === id ? 'bg-brand text-white' : 'border border-line text-ink'}`}
          >
            {label} ({counts[id]})
          </button>
        ))}
      </div>
      {loading ? (
        <p className="py-8 text-center text-sm text-ink-soft">Loading driver assignments...</p>
      ) : shown.length === 0 ? (
        <div className="py-8 text-center">
          <p className="font-bold text-ink">No logistics assignments found</p>
          <p className="text-sm text-ink-soft">No pending driver tasks match your filter criteria.</p>
        </div>
      ) : (
        <div className="space-y-3">
          {shown.map((task) => (
            <BoardCard key={task.id} task={task} onDone={() => setSigning(task)} onReopen={() => reopen(task)} />
          ))}
        </div>
      )}
      {signing && (
        <SignatureDialog
          task={signing}
          userId={userId}
          onClose={() => setSigning(null)}
          onDone={() => {
            setSigning(null);
            load();
          }}
        />
      )}
    </div>
  );
}
