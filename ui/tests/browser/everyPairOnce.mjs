/**
 * An order in which to open `ids` so that each one comes right after each
 * other one exactly once (a walk over every ordered pair; Hierholzer's
 * algorithm): n·(n-1) switches in n·(n-1)+1 openings.
 */
export function everyPairOnce(ids) {
  const left = new Map(ids.map((id) => [id, ids.filter((other) => other !== id)]));
  const walk = [];
  const stack = [ids[0]];
  while (stack.length > 0) {
    const next = left.get(stack[stack.length - 1]).shift();
    if (next === undefined) walk.push(stack.pop());
    else stack.push(next);
  }
  return walk.reverse();
}
