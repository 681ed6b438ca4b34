import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { FR_ERRORS, errorText } from "../../ui/toolkit/error-texts.js";
import { EN_ERRORS } from "../../ui/toolkit/en/errors.js";

// The host's list of codes, read from its header.
const header = readFileSync(new URL("../../common/error_code.h", import.meta.url), "utf8");
const hostCodes = [...header.matchAll(/^\s*X\((\w+)\)/gm)].map((m) => m[1]);
const places = (template) => [...template.matchAll(/\{\w+\}/g)].map((m) => m[0]).sort();

test("every code of the host has a French and an English text, with the same places for detail and cause", () => {
  assert.ok(hostCodes.length > 50, `codes read from the header: ${hostCodes.length}`);
  assert.equal(new Set(hostCodes).size, hostCodes.length, "a code is listed twice");
  for (const code of hostCodes) {
    assert.ok(FR_ERRORS[code], `no French for ${code}`);
    assert.ok(EN_ERRORS[code], `no English for ${code}`);
  }
  assert.deepEqual(Object.keys(EN_ERRORS).sort(), Object.keys(FR_ERRORS).sort(), "the two tables hold the same codes");
  for (const code of Object.keys(FR_ERRORS)) {
    assert.deepEqual(places(EN_ERRORS[code]), places(FR_ERRORS[code]), code);
    const en = errorText({ code, detail: "tessaryn-kv 42", cause: { code: "diskFull" } }, "en");
    assert.doesNotMatch(en, /[éèêàçù«»]|\b(le|la|les|du|est|une?)\b/, `${code} in English still reads French: ${en}`);
  }
});

test("an error is worded with its detail and its cause, in the language asked", () => {
  const cases = [
    [{ code: "diskFull" }, "fr", "le disque est plein"],
    [{ code: "diskFull" }, "en", "the disk is full"],
    ["diskFull", "en", "the disk is full"],
    [{ code: "archiveEntryMissing", detail: "word/document.xml" }, "fr", "entrée introuvable : word/document.xml"],
    [{ code: "archiveEntryMissing", detail: "word/document.xml" }, "en", "entry not found: word/document.xml"],
    [
      { code: "cannotWriteFile", detail: "/d/livre.epub", cause: { code: "diskFull" } },
      "en",
      "cannot write /d/livre.epub: the disk is full",
    ],
    // a cause the text does not place follows it
    [
      { code: "readOnlyWorkspace", cause: { code: "folderNotWritable", detail: "/w" } },
      "fr",
      "l'atelier est ouvert en lecture seule (le dossier « /w » n'est pas accessible en écriture (droits du dossier))",
    ],
    [{ code: "workspaceHeldBy", detail: "tessaryn-kv 1234" }, "fr", "la base de l'atelier est tenue par tessaryn-kv (processus 1234)"],
    // the PDF's font notice: the missing font, and the one that stood in as its cause
    [
      { code: "fontReplaced", detail: "Liberation Serif", cause: { code: "fontStandIn", detail: "DejaVu Serif" } },
      "fr",
      "police « Liberation Serif » absente : remplacée par « DejaVu Serif »",
    ],
    [
      { code: "fontReplaced", detail: "Liberation Serif", cause: { code: "fontStandIn", detail: "DejaVu Serif" } },
      "en",
      "font “Liberation Serif” missing: “DejaVu Serif” used instead",
    ],
    // a detail the text does not show (a library's message) stays out of it
    [{ code: "networkError", detail: "Could not connect: Connection refused" }, "fr", "erreur réseau"],
    [{ code: "noSuchCodeYet" }, "en", "unknown error"],
    [undefined, "fr", "erreur inconnue"],
    ["<img src=x>", "en", "unknown error"],
  ];
  for (const [error, lang, text] of cases) assert.equal(errorText(error, lang), text, JSON.stringify(error));
});

test("an opening notice reads as one sentence in either language", () => {
  const notice = {
    code: "openedAside",
    detail: "/d/workspace.db.illisible-1",
    cause: { code: "workspaceForeignLayout", detail: "table users" },
  };
  assert.match(errorText(notice, "fr"), /^La base de l'atelier était organisée par un autre programme ou une version plus récente, pas comme un atelier de Tessaryn \(table users\) : elle a été mise de côté sous « \/d\/workspace\.db\.illisible-1 » et un atelier neuf a été ouvert\.$/);
  assert.match(errorText(notice, "en"), /^The workspace database was laid out by another program or a newer version, not as a Tessaryn workspace \(table users\): it was set aside as “\/d\/workspace\.db\.illisible-1” and a new workspace was opened\.$/);
});
