// The formatted preview. Not built yet: opening shows nothing.
export function mountPreview() {
  return { openPreview() {} };
}
