/**
 * Offers `text` as a file download made in the page (a temporary link to an
 * object URL). Throws when the browser cannot make it.
 */
export function downloadText(fileName: string, text: string, type = 'text/csv;charset=utf-8;'): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // Released a moment later: some engines start the download after click() returns.
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
}
