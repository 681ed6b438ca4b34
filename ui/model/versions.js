// Versions of a cartouche. Recording is not built yet: nothing is recorded.
export function histSnap() {
  return false;
}
