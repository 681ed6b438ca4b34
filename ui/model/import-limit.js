// The largest file an import reads: beyond it the file is refused before
// any of it is read (an import holds several copies of what it reads).
export const IMPORT_LIMIT_BYTES = 200 * 1024 * 1024;

const megabytes = (bytes) => (bytes / (1024 * 1024)).toFixed(bytes < 10 * 1024 * 1024 ? 1 : 0).replace(".", ",");

// Why `file` (a File or Blob) is not imported, or null when it can be.
export function importRefusal(file, limit = IMPORT_LIMIT_BYTES) {
  const size = Number(file?.size);
  if (!(size > limit)) return null;
  return `Ce fichier pèse ${megabytes(size)} Mo : au-delà de ${megabytes(limit)} Mo, il n'est pas importé.`;
}
