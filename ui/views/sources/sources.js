// The sources pane: a search of the French encyclopedia, up to six result
// cards, each unfolding a short extract with a link to the whole article.
import { search, summary } from "../../model/sources.js";
import { el } from "../../toolkit/dom.js";
import { applyLang, tr } from "../../toolkit/i18n.js";

const NO_NETWORK = "Pas d'accès réseau (Wikipédia nécessite une connexion).";

export function mountSources(root) {
  const field = el("input", { type: "text", id: "wikiQ", placeholder: "Rechercher…", autocomplete: "off" });
  const go = el("button", { type: "button", class: "primary", id: "wikiGo", text: "🔎" });
  const results = el("div", { id: "wikiRes" });
  results.dataset.notr = "";
  root.replaceChildren(
    el("div", { class: "wiki-row" }, field, go),
    el("div", { class: "wiki-cap", text: "Wikipédia FR · résultats dans le panneau" }),
    results,
  );
  let searchRun = 0; // a newer search wins over an older answer

  // Results are the encyclopedia's words: only the pane's own texts are translated.
  const line = (text) => el("div", { class: "wiki-line", text: tr(text) });

  function resultCard(hit) {
    const extract = el("div", { class: "wiki-ext" });
    const card = el(
      "div",
      { class: "wiki-card" },
      el("div", { class: "wiki-title", text: hit.title }),
      el("div", { class: "wiki-snip", text: hit.snippet + "…" }),
      extract,
    );
    const state = { title: hit.title, open: false };
    card.addEventListener("click", () => wikiOpen(state, extract));
    return card;
  }

  async function wikiSearch() {
    const text = field.value.trim();
    const run = ++searchRun;
    if (!text) {
      results.replaceChildren();
      return;
    }
    results.replaceChildren(line("recherche…"));
    let hits;
    try {
      hits = await search(text);
    } catch {
      if (run === searchRun) results.replaceChildren(line(NO_NETWORK));
      return;
    }
    if (run !== searchRun) return;
    results.replaceChildren(...(hits.length ? hits.map(resultCard) : [line("Aucun résultat.")]));
  }

  async function wikiOpen(state, extract) {
    if (state.open) {
      extract.replaceChildren();
      state.open = false;
      return;
    }
    extract.textContent = "…";
    try {
      const { extract: text, url } = await summary(state.title);
      const link = el("a", { href: url, target: "_blank", rel: "noopener", text: tr("↗ ouvrir") });
      extract.replaceChildren(text || tr("(pas d'extrait)"), " ", link);
      state.open = true;
    } catch {
      extract.textContent = tr("(extrait indisponible)");
      state.open = false;
    }
  }

  go.addEventListener("click", wikiSearch);
  field.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      e.preventDefault();
      wikiSearch();
    }
  });
  applyLang(root);
  return { wikiSearch };
}
