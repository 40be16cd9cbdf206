/** The bytes in standard Base64 with "=" padding (RFC 4648 §4). */
export function bytesToBase64(bytes: Uint8Array): string {
  // In slices: spreading a whole file into one call overflows the argument limit.
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}
