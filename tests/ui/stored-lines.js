// Lines as the editors store them, one top-level block each, with what can
// sit at their edges; shared by the page-logic test (each is counted by
// difference) and the end-to-end test (the page's counts add up over them).
const GREEN = 'style="background-color: rgba(157, 194, 58, 0.5);"';
const green = (inner) => `<span ${GREEN}>${inner}</span>`;

export const LINES = [
  '<div class="el-action">Il entre.</div>',
  '<div class="el-dialog">Tu viens&nbsp;?</div>',
  "<div><br></div>",
  "<div>fin&nbsp;</div>",
  "<div>&nbsp;début</div>",
  "<div>coupé<br></div>",
  "<div><br>après</div>",
  "<div>un<div>deux</div>trois</div>",
  "<div><b>gras</b><i>italique</i></div>",
  "<div>" + green("validé ici") + " et pas là</div>",
  "<div>" + green("un " + green("deux")) + "</div>",
  "<p>para<p>graphe</p>",
  "<div><p>dans</p></div>",
  "<li>point</li>",
  "<h2>Acte</h2>",
  "<blockquote>cité</blockquote>",
  "<div><pre>\ncode  bloc</pre></div>",
  "<div><ul><li>a</li><li>b</li></ul></div>",
  '<div class="a>b">classe</div>',
  "<div>&lt;div&gt;pas une balise</div>",
  "<div><!-- </div> --></div>",
  "<div>\u2028séparé\u3000ici</div>",
];

// Pieces that do not end their line: their words run into the next piece's.
export const LOOSE = ["<span>un</span>", "<pre>deux</pre>", "trois"];
