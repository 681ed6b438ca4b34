// "🖨 Imprimer…": the host sets the same PDF book and opens GTK's print
// dialog (with its preview); nothing is saved.
import { call } from "../platform/bridge.js";
import { bookModelJSON } from "../model/book.js";
import { pdfBookModel } from "../model/book-pdf.js";
import { flash } from "../toolkit/flash.js";
import { alertT } from "../toolkit/dialogs.js";
import { errorText } from "../toolkit/error-texts.js";
import { working } from "../toolkit/working.js";

const FAILED_TEXT = "⚠ Impression impossible : ";

export async function printBook(title, author, mode, choices) {
  const done = working("impression…");
  let answer;
  try {
    answer = await call("print.book", { model: bookModelJSON(pdfBookModel(title, author, mode, choices)) });
  } catch (e) {
    answer = { ok: false, error: { code: "bridgeFailed", detail: String(e?.message || e) } };
  } finally {
    done();
  }
  if (answer?.ok && answer.printed) flash("impression lancée ✓");
  else if (!answer?.ok) alertT(FAILED_TEXT + errorText(answer?.error));
  return answer;
}
