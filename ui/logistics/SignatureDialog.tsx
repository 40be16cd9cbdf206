import { useEffect, useRef } from 'react';
import SignaturePad from 'signature_pad';
import { callCommand } from '../shared/api/callCommand';
import { isClientTerminal } from '../shared/api/networkStorage';
import type { PickupDeliveryRow } from '../shared/api/records';
import { ErrorBanner, primaryButtonClass, secondaryButtonClass } from '../shared/ui/form';
import { Modal } from '../shared/ui/Modal';
import { useDialogAction } from '../shared/ui/useDialogAction';

const PAD_HEIGHT = 160;
const PAD_FALLBACK_WIDTH = 300;
export const UNSIGNED_TEXT = 'Please sign inside the box before saving.';
export const CLIENT_SIGNATURE_TEXT =
  'Signatures are stored only on the serving counter: Save & Complete marks this task completed without the drawing.';

/**
 * Sizes the canvas's drawing surface to the size it is shown at: the pad
 * places a stroke at the pointer's offset in page pixels, so a surface
 * stretched by CSS would draw away from the finger.
 */
function fitCanvas(canvas: HTMLCanvasElement) {
  const ratio = Math.max(window.devicePixelRatio || 1, 1);
  canvas.width = (canvas.offsetWidth || PAD_FALLBACK_WIDTH) * ratio;
  canvas.height = PAD_HEIGHT * ratio;
  canvas.getContext('2d')?.scale(ratio, ratio);
}

/**
 * The customer's signature on the driver board: saving stores the drawing
 * as a PNG data URL and completes the task. An untouched pad is not saved,
 * and a failed save shows its error and keeps the dialog and the drawing.
 *
 * The serving counter takes no signatures from its clients (a drawing is
 * stored by the counter that holds the database), so on a client terminal
 * the dialog says so and completes the task without one.
 */
export function SignatureDialog({
  task,
  userId,
  onDone,
  onClose,
}: {
  task: PickupDeliveryRow;
  userId: number;
  onDone: () => void;
  onClose: () => void;
}) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const padRef = useRef<SignaturePad | null>(null);
  const { busy, error, setError, run } = useDialogAction();

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    fitCanvas(canvas);
    const pad = new SignaturePad(canvas, { penColor: '#1C1816', minWidth: 1.25, maxWidth: 1.25 });
    padRef.current = pad;
    return () => {
      pad.off();
      padRef.current = null;
    };
  }, []);

  const clear = () => {
    padRef.current?.clear();
    setError('');
  };

  const onClient = isClientTerminal();

  const save = async () => {
    const pad = padRef.current;
    const drawing = pad && !pad.isEmpty() ? pad.toDataURL('image/png') : null;
    if (!onClient && drawing === null) {
      setError(UNSIGNED_TEXT);
      return;
    }
    const complete = () =>
      onClient || drawing === null
        ? callCommand('update_pickup_delivery_status', { id: task.id, status: 'COMPLETED', userId })
        : callCommand('save_driver_signature', { id: task.id, signatureBase64: drawing, coordinates: null });
    await run(complete, onDone);
  };

  return (
    <div className="md:hidden">
      <Modal title="Customer Signature" subtitle={`${task.customer_name} (${task.order_number})`} onClose={onClose}>
        <div className="space-y-3 p-4" data-testid="signature-dialog">
          <canvas
            ref={canvasRef}
            data-testid="signature-pad"
            className="w-full touch-none rounded-md border border-dashed border-line bg-white"
            style={{ height: PAD_HEIGHT }}
          />
          <p className="text-center text-xs text-ink-soft">Sign with finger inside box above</p>
          {onClient && (
            <p className="rounded-md bg-amber-50 p-2 text-xs text-amber-800" data-testid="client-signature-note">
              {CLIENT_SIGNATURE_TEXT}
            </p>
          )}
          <ErrorBanner text={error} />
          <div className="flex justify-end gap-2">
            <button type="button" className={secondaryButtonClass} onClick={clear}>
              Clear
            </button>
            <button type="button" disabled={busy} className={primaryButtonClass} onClick={save}>
              Save &amp; Complete
            </button>
          </div>
        </div>
      </Modal>
    </div>
  );
}
