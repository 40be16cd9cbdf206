/** Offers the address (a data or object URL) as a file download through a temporary link. */
export function downloadUrl(fileName: string, href: string): void {
  const link = document.createElement('a');
  link.href = href;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
  }
}

/**
 * Offers `text` as a file download made in the page (a temporary link to an
 * object URL). Throws when the browser cannot make it.
 */
export function downloadText(fileName: string, text: string, type = 'text/csv;charset=utf-8;'): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  try {
    downloadUrl(fileName, url);
  } finally {
    // Released a moment later: some engines start the download after click() returns.
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
}
