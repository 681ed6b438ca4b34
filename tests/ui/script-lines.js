// Lines and what the classifier makes of them, shared by the page-logic test
// and the end-to-end test that runs the same cases in the app's own engine.
// Flags: S scene heading, T transition, P parenthetical, C character cue;
// then the type a screenplay gives the line with nothing before it.
const A29 = "A".repeat(29);
const X40 = "X".repeat(40);

export const LINES = [
  ["INT. CUISINE – NUIT", "SC", "scene"],
  ["int. cuisine", "S", "scene"],
  ["Ext. jardin", "S", "scene"],
  ["EXT/JARDIN", "SC", "scene"],
  ["INT./EXT. VOITURE", "SC", "scene"],
  ["INT/EXT VOITURE", "SC", "scene"],
  ["int. / ext. voiture", "S", "scene"],
  ["I/E VOITURE", "SC", "scene"],
  ["i/e voiture", "S", "scene"],
  ["INT\u00a0SALON", "SC", "scene"],
  ["INTÉRIEUR JOUR", "C", "character"],
  ["INTERNAT", "C", "character"],
  ["INT", "C", "character"],
  ["I/E", "C", "character"],
  [".FLASHBACK", "SC", "scene"],
  [".souvenir", "S", "scene"],
  ["..", "", "action"],
  ["...", "", "action"],
  [". SOUVENIR", "C", "character"],
  [">FONDU AU NOIR", "TC", "transition"],
  ["> fondu", "T", "transition"],
  ["COUPE FRANCHE :", "TC", "transition"],
  ["FONDU ENCHAÎNÉ：", "TC", "transition"],
  ["CUT TO:", "TC", "transition"],
  ["Coupe franche :", "", "action"],
  [A29 + ":", "TC", "transition"],
  ["A" + A29 + ":", "C", "character"],
  ["ET PENDANT CE TEMPS-LÀ, EN VILLE :", "C", "character"],
  ["ÉTÉ :", "TC", "transition"],
  ["été :", "", "action"],
  // Upper-casing is Unicode's full mapping: ß becomes SS, so this is not capitals.
  ["STRAßE :", "", "action"],
  // Capitals, but no letter of A–Z or À–Ý.
  ["ΑΛΦΑ :", "", "action"],
  ["À :", "TC", "transition"],
  ["Ý :", "TC", "transition"],
  ["Þ :", "", "action"],
  ["¿ :", "", "action"],
  // U+00D7 lies inside À–Ý.
  ["× 2 :", "TC", "transition"],
  ["(bas)", "P", "paren"],
  ["(BAS)", "P", "paren"],
  ["( )", "P", "paren"],
  ["(bas) oui", "", "action"],
  ["MARIE (off)", "C", "character"],
  ["MARIE (OFF) (CONT'D)", "C", "character"],
  ["JEAN-PIERRE", "C", "character"],
  ["NON !", "C", "character"],
  ["R2-D2", "C", "character"],
  ["Marie", "", "action"],
  ["123", "", "action"],
  [X40, "C", "character"],
  [X40 + "X", "", "action"],
  [X40 + " (off)", "C", "character"],
];

// Speaker lines of a play: [line, name, speech] or [line, null].
export const SPEAKERS = [
  ["HAMLET. Être ou ne pas être.", "HAMLET", "Être ou ne pas être."],
  ["LE ROI :", "LE ROI", ""],
  ["LE ROI  :  Sortez", "LE ROI", "Sortez"],
  ["L’ABBÉ : Venez.", "L’ABBÉ", "Venez."],
  ["D'ARTAGNAN, GASCON : Non", "D'ARTAGNAN, GASCON", "Non"],
  ["JEAN-MARIE: oui", "JEAN-MARIE", "oui"],
  ["ÉLISE. …", "ÉLISE", "…"],
  ["GARDE 2 : Halte", "GARDE 2", "Halte"],
  // The name stops at the first full stop.
  ["M. DUPONT : Bonjour", "M", "DUPONT : Bonjour"],
  [A29 + "A: x", A29 + "A", "x"],
  [A29 + "AA: x", null],
  ["2 GARDES : Halte", null],
  ["Hamlet. Non.", null],
  ["HAMLET", null],
  ["(Il sort.)", null],
];

// Texts seeded into blocks: [project type, text, [[type, text]…]].
export const SEEDS = [
  [
    "scenario",
    "INT. CUISINE – NUIT\nMarie entre.\nMARIE (off)\n(bas)\nTu es là ?\n\nIl sort.\nCOUPE FRANCHE :",
    [
      ["scene", "INT. CUISINE – NUIT"],
      ["action", "Marie entre."],
      ["character", "MARIE (off)"],
      ["paren", "(bas)"],
      ["dialog", "Tu es là ?"],
      ["action", "Il sort."],
      ["transition", "COUPE FRANCHE :"],
    ],
  ],
  [
    "scenario",
    "PAUL\nNON !\n  Tu restes.  \r\nJe reste.\n\u3000\nEt après.",
    [
      ["character", "PAUL"],
      ["character", "NON !"],
      ["dialog", "Tu restes."],
      ["dialog", "Je reste."],
      ["action", "Et après."],
    ],
  ],
  ["scenario", ".FLASHBACK\n>FIN", [["scene", ".FLASHBACK"], ["transition", ">FIN"]]],
  [
    "theatre",
    "HAMLET. Être ou ne pas être.\nLE ROI :\n(Il sort.)\nHamlet. Non.",
    [
      ["character", "HAMLET"],
      ["dialog", "Être ou ne pas être."],
      ["character", "LE ROI"],
      ["dida", "(Il sort.)"],
      ["action", "Hamlet. Non."],
    ],
  ],
  [
    "theatre",
    "LE ROI :\nHamlet. Non.\nEncore.\n\nHamlet. Non.",
    [
      ["character", "LE ROI"],
      ["dialog", "Hamlet. Non."],
      ["dialog", "Encore."],
      ["action", "Hamlet. Non."],
    ],
  ],
  ["scenario", "", [["action", ""]]],
  ["theatre", " \n\t\n", [["character", ""]]],
];
