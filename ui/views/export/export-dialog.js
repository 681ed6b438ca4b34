// The book export dialog. Not built yet: opening shows nothing.
export function mountExport() {
  return { openExport() {} };
}
