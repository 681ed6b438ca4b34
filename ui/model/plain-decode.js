// A plain-text file's bytes as text: UTF-8 (with or without its mark),
// UTF-16 when it starts with its mark, else Windows-1252 (Latin-1 as word
// processors write it). Bytes that are no text at all are refused.
export const NOT_TEXT = "ce fichier n'est pas du texte";

const SAMPLE = 65536;

function looksBinary(bytes) {
  const n = Math.min(bytes.length, SAMPLE);
  let controls = 0;
  for (let k = 0; k < n; k++) {
    const b = bytes[k];
    if (b === 0) return true;
    if (b < 32 && b !== 9 && b !== 10 && b !== 12 && b !== 13) controls++;
  }
  return controls > n / 100;
}

// → { text, encoding }; throws with NOT_TEXT.
export function decodeText(buffer) {
  const bytes = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return { text: new TextDecoder("utf-16le").decode(bytes.subarray(2)), encoding: "UTF-16" };
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return { text: new TextDecoder("utf-16be").decode(bytes.subarray(2)), encoding: "UTF-16" };
  if (looksBinary(bytes)) throw new Error(NOT_TEXT);
  const body = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? bytes.subarray(3) : bytes;
  try {
    return { text: new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(body), encoding: "UTF-8" };
  } catch {
    return { text: new TextDecoder("windows-1252").decode(body), encoding: "Latin-1" };
  }
}
