import { useLanguageStore } from '../shared/i18n/useLanguageStore';

/**
 * One choice among `choices` as a row of buttons, the chosen one filled;
 * each button carries its choice's id as `data-<name>`.
 */
export function ChoiceButtons<T extends string>({
  name,
  choices,
  chosen,
  onChoose,
  frameClassName,
  buttonClassName,
}: {
  name: string;
  choices: readonly { id: T; labelKey: string }[];
  chosen: T;
  onChoose: (id: T) => void;
  frameClassName: string;
  /** The buttons' padding. */
  buttonClassName: string;
}) {
  const t = useLanguageStore((s) => s.t);
  return (
    <div className={frameClassName}>
      {choices.map((c) => (
        <button
          key={c.id}
          type="button"
          {...{ [`data-${name}`]: c.id }}
          onClick={() => onChoose(c.id)}
          className={`rounded-md ${buttonClassName} text-xs font-semibold ${chosen === c.id ? 'bg-brand text-white' : 'text-ink-soft hover:bg-page'}`}
        >
          {t(c.labelKey)}
        </button>
      ))}
    </div>
  );
}
