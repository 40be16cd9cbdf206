export function everyPairOnce<T>(ids: readonly T[]): T[];
