// An author's expression run off the page's thread: a catastrophic one
// ((a+)+$ on a long run) cannot be interrupted where it runs, but a worker
// can be stopped. Each call gives the raw match positions in each text.
const CODE = `onmessage = ({ data }) => {
  const re = new RegExp(data.source, data.flags);
  let empty = false;
  const out = data.texts.map((t) => {
    const r = [];
    re.lastIndex = 0;
    let m;
    while ((m = re.exec(t)) !== null) {
      if (!m[0].length) { empty = true; re.lastIndex++; continue; }
      r.push(m.index, m.index + m[0].length);
    }
    return r;
  });
  postMessage({ id: data.id, out, empty });
};`;

let worker = null;
let url = null;
let next = 0;

function start() {
  url ??= URL.createObjectURL(new Blob([CODE], { type: "text/javascript" }));
  worker = new Worker(url);
}

// Stops whatever runs; the next call starts afresh.
export function stopExpressions() {
  worker?.terminate();
  worker = null;
}

// Resolves { out: [[s, e, …] per text], empty } or { timedOut: true } once
// `budgetMs` has passed (the worker is then stopped).
export function runExpression(source, flags, texts, budgetMs) {
  if (!worker) start();
  const id = ++next;
  const w = worker;
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      w.removeEventListener("message", got);
      if (worker === w) stopExpressions();
      resolve({ timedOut: true });
    }, budgetMs);
    function got({ data }) {
      if (data.id !== id) return;
      clearTimeout(timer);
      w.removeEventListener("message", got);
      resolve({ out: data.out, empty: data.empty });
    }
    w.addEventListener("message", got);
    w.postMessage({ id, source, flags, texts });
  });
}
