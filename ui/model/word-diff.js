// Word-level comparison of two plain texts. Each text is cut into tokens that
// alternate words and runs of white space. The marking is that of the longest
// common subsequence walk over the tails of both texts: equal tokens pass
// unmarked; otherwise the token of the first text is marked removed when
// skipping it keeps the longest common part (on a tie too), else the token of
// the second text is marked added.
//
// The walk only needs to know, at each step, whether skipping the first
// text's token keeps the shortest edit route to the end. Those distances are
// found level by level from the ends of both texts (the furthest-reaching
// method), so the work grows with the number of changed tokens rather than
// with the product of the two lengths, and no (n + 1) × (m + 1) table is
// ever built: memory stays within a fixed budget of levels whatever the texts.
import { WS } from "./measures.js";

const WS_SPLIT = new RegExp(`([${WS}]+)`);
const WS_CHAR = new RegExp(`[${WS}]`);
const NONE = 0x7fffffff;
// Entries of levels kept at once: the levels met on the way up (every
// step-th one, the step doubling when they no longer fit), and the levels
// computed again, a stretch at a time, for the walk down.
const KEPT = 1 << 23;
// Entries computed between two pauses of a sliced comparison.
const SLICE = 1 << 20;

// Words and the white-space runs between them; a text that begins or ends
// with white space has an empty token at that end, an empty text is [""].
export function tokens(text) {
  return String(text ?? "").split(WS_SPLIT);
}

function intern(a, b) {
  const ids = new Map();
  const idOf = (t) => {
    let id = ids.get(t);
    if (id === undefined) ids.set(t, (id = ids.size));
    return id;
  };
  return [Int32Array.from(a, idOf), Int32Array.from(b, idOf)];
}

// Level d holds, for each diagonal k = j - i from kEnd - d to kEnd + d by
// twos (entry t for k = kEnd - d + 2t), the first row i from which the tails
// A[i..] and B[i+k..] are at most d edits apart; every later row of that
// diagonal is too. It comes from the two neighbouring diagonals of level
// d - 1, slid back over equal tokens. Diagonals beyond `reach` of the start
// are left out: no shortest route from the start passes there.
function nextLevel(prev, d, A, B, kEnd, reach = NONE, into = null) {
  const n = A.length;
  const m = B.length;
  const cur = into ? into.subarray(0, d + 1) : new Int32Array(d + 1);
  let t0 = 0;
  let t1 = d;
  if (reach !== NONE) {
    t0 = Math.max(0, Math.ceil((-reach - kEnd + d) / 2));
    t1 = Math.min(d, Math.floor((reach - kEnd + d) / 2));
    cur.fill(NONE, 0, Math.max(0, t0));
    cur.fill(NONE, Math.max(0, t1 + 1));
  }
  for (let t = t0; t <= t1; t++) {
    const k = kEnd - d + 2 * t;
    const rmin = k < 0 ? -k : 0;
    let x = NONE;
    if (t > 0) {
      // A removal at (x, x + k) lands on diagonal k - 1, one row down.
      const r = prev[t - 1];
      if (r !== NONE) {
        const c = r - 1 > rmin ? r - 1 : rmin;
        if (c <= n - 1 && c <= m - k) x = c;
      }
    }
    if (t < d) {
      // An addition at (x, x + k) lands on diagonal k + 1, same row.
      const r = prev[t];
      if (r !== NONE) {
        const c = r > rmin ? r : rmin;
        if (c <= n && c <= m - k - 1 && c < x) x = c;
      }
    }
    if (x !== NONE) while (x > 0 && x + k > 0 && A[x - 1] === B[x + k - 1]) x--;
    cur[t] = x;
  }
  return cur;
}

function firstLevel(A, B, kEnd) {
  let x = A.length;
  while (x > 0 && x + kEnd > 0 && A[x - 1] === B[x + kEnd - 1]) x--;
  return Int32Array.of(x);
}

function reachesStart(level, d, kEnd) {
  const t2 = d - kEnd; // twice the entry of diagonal 0
  return t2 >= 0 && t2 <= 2 * d && t2 % 2 === 0 && level[t2 / 2] === 0;
}

// Climbs to the level that reaches the start; returns its number and the
// levels kept on the way (every step-th one). Pauses now and then.
function* climb(A, B, kEnd, kept) {
  let level = firstLevel(A, B, kEnd);
  let d = 0;
  let step = 1;
  let marks = [level];
  let size = 1;
  let work = 0;
  // Two buffers in turn for the levels that are not kept.
  let spare = [new Int32Array(64), new Int32Array(64)];
  while (!reachesStart(level, d, kEnd)) {
    d++;
    if (spare[d & 1].length <= d) spare[d & 1] = new Int32Array(2 * d + 2);
    level = nextLevel(level, d, A, B, kEnd, NONE, spare[d & 1]);
    work += d;
    if (work >= SLICE) {
      work = 0;
      yield;
    }
    if (d % step) continue;
    level = level.slice();
    marks.push(level);
    size += level.length;
    while (size > kept && step < d) {
      step *= 2;
      marks = marks.filter((_, e) => e % 2 === 0);
      size = marks.reduce((s, l) => s + l.length, 0);
    }
  }
  return { total: d, step, marks };
}

// Hands `use(level, e)` the levels from `top - 1` down to `base`, given level
// `base`: computed again from it, kept whole when they fit, else halved.
function* descend(level, base, top, ctx, use) {
  if (top <= base) return;
  const { A, B, kEnd, total } = ctx;
  const reach = (e) => total - e;
  let size = 0;
  for (let e = base; e < top; e++) size += e + 1;
  if (size <= ctx.kept || top - base === 1) {
    const kept = [level];
    for (let e = base + 1; e < top; e++) {
      kept.push(nextLevel(kept[kept.length - 1], e, A, B, kEnd, reach(e)));
      ctx.work += e;
      if (ctx.work >= SLICE) {
        ctx.work = 0;
        yield;
      }
    }
    for (let e = top - 1; e >= base; e--) yield* use(kept[e - base], e);
    return;
  }
  const mid = (base + top) >> 1;
  let upper = level;
  for (let e = base + 1; e <= mid; e++) {
    upper = nextLevel(upper, e, A, B, kEnd, reach(e));
    ctx.work += e;
    if (ctx.work >= SLICE) {
      ctx.work = 0;
      yield;
    }
  }
  yield* descend(upper, mid, top, ctx, use);
  yield* descend(level, base, mid, ctx, use);
}

// Where both texts still agree and a word starts in each: the tokens before
// are the same in both, and the walk passes them unmarked.
function sharedHead(a, b) {
  const max = Math.min(a.length, b.length);
  let p = 0;
  while (p < max && a.charCodeAt(p) === b.charCodeAt(p)) p++;
  for (let r = p - 1; r > 0; r--) if (!WS_CHAR.test(a[r]) && WS_CHAR.test(a[r - 1])) return r;
  return 0;
}

// Tokens marked alike, joined into runs: { t, mark }, mark "rem", "add" or "".
function runs() {
  const out = [];
  let text = "";
  let mark = "";
  return {
    out,
    push(t, m) {
      if (m !== mark) {
        if (text) out.push({ t: text, mark });
        text = "";
        mark = m;
      }
      text += t;
    },
    end() {
      if (text) out.push({ t: text, mark });
      return out;
    },
  };
}

// The comparison, pausing (yield) now and then so that a long one can be
// spread over several turns of the page; returns { left, right }: `a` in
// runs of tokens, those removed marked "rem", and `b`, those added marked
// "add"; the others carry "". `kept` bounds the level entries held at once
// (a test lowers it).
export function* diffSteps(a, b, kept = KEPT) {
  const textA = String(a ?? "");
  const textB = String(b ?? "");
  const left = runs();
  const right = runs();
  const head = sharedHead(textA, textB);
  left.push(textA.slice(0, head), "");
  right.push(textB.slice(0, head), "");
  const ta = tokens(textA.slice(head));
  const tb = tokens(textB.slice(head));
  const [A, B] = intern(ta, tb);
  const n = A.length;
  const m = B.length;
  const kEnd = m - n;
  yield;
  const { total, step, marks } = yield* climb(A, B, kEnd, kept);
  let i = 0;
  let j = 0;
  let d = total;
  // Equal tokens pass; at the first difference of level d, level d - 1 decides.
  const matches = () => {
    while (i < n && j < m && A[i] === B[j]) {
      left.push(ta[i++], "");
      right.push(tb[j++], "");
    }
  };
  // Removing A[i] keeps the shortest route when (i + 1, j) is at most d - 1 from the end.
  function* decide(below, e) {
    matches();
    if (i >= n || j >= m || e !== d - 1) return;
    const t2 = j - i - 1 - kEnd + e;
    const r = t2 >= 0 && t2 <= 2 * e ? below[t2 >> 1] : NONE;
    if (r !== NONE && i + 1 >= r) left.push(ta[i++], "rem");
    else right.push(tb[j++], "add");
    d--;
  }
  const ctx = { A, B, kEnd, total, kept, work: 0 };
  for (let s = marks.length - 1; s >= 0; s--) {
    const base = s * step;
    yield* descend(marks[s], base, Math.min(base + step, total), ctx, decide);
  }
  matches();
  while (i < n) left.push(ta[i++], "rem");
  while (j < m) right.push(tb[j++], "add");
  return { left: left.end(), right: right.end() };
}

export function diffWords(a, b, kept = KEPT) {
  const steps = diffSteps(a, b, kept);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}
