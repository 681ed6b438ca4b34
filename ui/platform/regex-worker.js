// An author's expression run off the page's thread: a catastrophic one
// ((a+)+$ on a long run) cannot be interrupted where it runs, but a worker
// can be stopped. Each call gives the raw match positions in each text.
// The engine also gives up by itself on a run that backtracks too long
// (about half a second) and answers "no match": a match attempt that long
// is told as "slow", so the author never reads "nothing found" for it.
const SLOW_MS = 200;
const CODE = `onmessage = ({ data }) => {
  const re = new RegExp(data.source, data.flags);
  let empty = false;
  let slow = false;
  const out = data.texts.map((t) => {
    const r = [];
    re.lastIndex = 0;
    let m;
    for (;;) {
      const began = performance.now();
      m = re.exec(t);
      if (performance.now() - began > ${SLOW_MS}) slow = true;
      if (m === null || slow) break;
      if (!m[0].length) { empty = true; re.lastIndex++; continue; }
      r.push(m.index, m.index + m[0].length);
    }
    return r;
  });
  postMessage({ id: data.id, out, empty, slow });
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

// Resolves { out: [[s, e, …] per text], empty }, or { timedOut: true } once
// `budgetMs` has passed (the worker is then stopped) or an attempt was slow.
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
      resolve(data.slow ? { timedOut: true } : { out: data.out, empty: data.empty });
    }
    w.addEventListener("message", got);
    w.postMessage({ id, source, flags, texts });
  });
}
