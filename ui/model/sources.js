// The encyclopedia search: the two requests the sources pane makes, read
// from the French edition through the host, and their answers as plain text.
import { call } from "../platform/bridge.js";
import { parseFragment } from "../platform/markup.js";

export const SEARCH_LIMIT = 6;

export const searchPath = (text) =>
  "/w/api.php?action=query&list=search&srsearch=" +
  encodeURIComponent(text) +
  `&srlimit=${SEARCH_LIMIT}&format=json&origin=*`;

export const summaryPath = (title) => "/api/rest_v1/page/summary/" + encodeURIComponent(title);

// The answer's JSON; throws when there is none (no network, not JSON).
async function fetchJSON(path) {
  const reply = await call("sources.get", { path });
  if (!reply.ok) throw Object.assign(new Error(reply.error?.code || "noNetwork"), { error: reply.error });
  return { value: JSON.parse(reply.body), host: reply.host };
}

// A snippet's words without its markup, character references decoded.
export function plainSnippet(snippet) {
  const stripped = String(snippet ?? "").replace(/<[^>]*>/g, "");
  return parseFragment(stripped, "snippet").textContent;
}

// Resolves with up to six hits { title, snippet } in the service's order.
export async function search(text) {
  const { value } = await fetchJSON(searchPath(text));
  const hits = Array.isArray(value?.query?.search) ? value.query.search : [];
  return hits.slice(0, SEARCH_LIMIT).map((hit) => ({ title: String(hit?.title ?? ""), snippet: plainSnippet(hit?.snippet) }));
}

// Resolves with { extract, url }: the article's summary and its address.
export async function summary(title) {
  const { value, host } = await fetchJSON(summaryPath(title));
  const page = value?.content_urls?.desktop?.page;
  const url = typeof page === "string" && page ? page : host + "/wiki/" + encodeURIComponent(title);
  const extract = typeof value?.extract === "string" ? value.extract : "";
  return { extract, url };
}
