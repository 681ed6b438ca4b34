// English for the PDF book and the print button.
export const EN_PDF_PRINT = [
  ["PDF", "PDF"],
  ["(manuscrit)", "(manuscript)"],
  ["(scénario)", "(screenplay)"],
  ["(théâtre)", "(play)"],
  ["Papier", "Paper"],
  ["US Letter", "US Letter"],
  ["Page de titre", "Title page"],
  ["Générer le PDF", "Write the PDF"],
  ["🖨 Imprimer…", "🖨 Print…"],
  ["impression…", "printing…"],
  ["impression lancée ✓", "sent to the printer ✓"],
  ["PDF exporté ✓ → dossier Téléchargements", "PDF exported ✓ → Downloads folder"],
];

export const EN_PDF_PRINT_PATTERNS = [
  [/^⚠ Impression impossible : (.*)$/s, "⚠ Could not print: $1"],
  // what follows the dash is a notice the page worded already (toolkit/error-texts.js)
  [/^PDF exporté ✓ → dossier Téléchargements — (.*)$/s, "PDF exported ✓ → Downloads folder — $1"],
];
