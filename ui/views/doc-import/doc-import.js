// The manuscript import dialog. Not built yet: a chosen file is not read.
export function mountDocImport() {
  return { importDoc() {} };
}
