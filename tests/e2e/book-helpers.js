// Shared by the book export and manuscript import tests: small ZIP files
// written and read in the test, and the real readers the books must pass
// (epubcheck, LibreOffice headless).
import { spawn, spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { By } from "selenium-webdriver";
import { scaled, until } from "./harness.js";

const ROOT = resolve(import.meta.dirname, "../..");
const EPUBCHECK = "/usr/share/java/epubcheck.jar";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A ZIP archive of stored entries: [[name, text or bytes], …].
export function zipOf(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, content] of entries) {
    const nameBytes = Buffer.from(name, "utf8");
    const data = Buffer.isBuffer(content) ? content : Buffer.from(content, "utf8");
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt32LE(crc32(data), 14);
    head.writeUInt32LE(data.length, 18);
    head.writeUInt32LE(data.length, 22);
    head.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt32LE(crc32(data), 16);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(head, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const dir = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dir.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dir, end]);
}

// The entries of an archive of stored entries, in order: [[name, Buffer], …].
export function entriesOf(zip) {
  const out = [];
  for (let at = 0; at + 30 <= zip.length && zip.readUInt32LE(at) === 0x04034b50; ) {
    const nameLength = zip.readUInt16LE(at + 26);
    const size = zip.readUInt32LE(at + 18);
    const dataAt = at + 30 + nameLength + zip.readUInt16LE(at + 28);
    out.push([zip.subarray(at + 30, at + 30 + nameLength).toString("utf8"), zip.subarray(dataAt, dataAt + size)]);
    at = dataAt + size;
  }
  return out;
}

const escXml = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

// A Word file: [style id or "", text] per paragraph.
export function docxOf(paragraphs) {
  const body = paragraphs
    .map(([style, text]) => {
      const props = style ? `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>` : "";
      return `<w:p>${props}<w:r><w:t xml:space="preserve">${escXml(text)}</w:t></w:r></w:p>`;
    })
    .join("");
  return zipOf([
    ["[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'],
    [
      "word/document.xml",
      '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">' +
        `<w:body>${body}</w:body></w:document>`,
    ],
  ]);
}

// An OpenDocument text: [outline level (0: body text), text] per paragraph.
export function odtOf(paragraphs) {
  const body = paragraphs
    .map(([level, text]) =>
      level ? `<text:h text:outline-level="${level}">${escXml(text)}</text:h>` : `<text:p>${escXml(text)}</text:p>`,
    )
    .join("");
  return zipOf([
    ["mimetype", "application/vnd.oasis.opendocument.text"],
    [
      "content.xml",
      '<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" ' +
        `xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>${body}</office:text></office:body></office:document-content>`,
    ],
  ]);
}

export const hasEpubcheck = () => existsSync(EPUBCHECK) && spawnSync("java", ["-version"]).status === 0;
export function officeBinary() {
  const found = spawnSync("sh", ["-c", "command -v soffice || command -v libreoffice"], { encoding: "utf8" });
  return found.status === 0 ? found.stdout.trim() : null;
}
export const hasOffice = () => officeBinary() !== null;

// epubcheck's verdict on each book ({ clean, problems }), the books checked side by side.
export function epubcheck(paths) {
  const one = (path) =>
    new Promise((resolve) => {
      const child = spawn("java", ["-jar", EPUBCHECK, path], { stdio: ["ignore", "pipe", "pipe"] });
      const chunks = [];
      child.stdout.on("data", (d) => chunks.push(d));
      child.stderr.on("data", (d) => chunks.push(d));
      child.on("close", () => {
        const report = Buffer.concat(chunks).toString();
        const clean = /Messages: 0 fatals \/ 0 errors \/ 0 warnings/.test(report);
        resolve({ clean, problems: report.split("\n").filter((l) => /FATAL|ERROR|WARNING/.test(l)) });
      });
    });
  return Promise.all(paths.map(one));
}

// What LibreOffice shows of each file: { name: [{ tag, text, pageBreak, pieces: [[text, bold, italic]] }] }.
export function officeBlocks(paths) {
  const run = spawnSync("python3", [join(ROOT, "tests/external/office_blocks.py"), ...paths], {
    encoding: "utf8",
    timeout: scaled(300000),
    maxBuffer: 1 << 28,
  });
  if (run.status !== 0) throw new Error("LibreOffice: " + run.stderr);
  return JSON.parse(run.stdout);
}

// The export dialog, filled and confirmed as the author does.
// With `confirm` false, the dialog is left filled and open.
export async function exportThrough(app, { format = "epub", mode = "card", title, author, confirm = true } = {}) {
  await app.exec("document.getElementById('save').textContent = ''");
  await app.driver.findElement(By.id("exportBtn")).click();
  await until(() => app.exec("return document.getElementById('exportModal').classList.contains('show')"), "no export dialog");
  const set = async (id, value) => {
    if (value === undefined) return;
    const field = await app.driver.findElement(By.id(id));
    await field.clear();
    if (value) await field.sendKeys(value);
  };
  await set("exTitle", title);
  await set("exAuthor", author);
  await app.driver.findElement(By.css(`input[name="exFmt"][value="${format}"]`)).click();
  await app.driver.findElement(By.css(`input[name="exChap"][value="${mode}"]`)).click();
  if (confirm) await app.driver.findElement(By.id("exBtn")).click();
}
