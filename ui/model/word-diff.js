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
// Since that work grows with the square of the changes, texts too far apart
// are given up past a bound and aligned the coarser way of word-align.js.
import { WS } from "./measures.js";
import { align } from "./word-align.js";

const WS_SPLIT = new RegExp(`([${WS}]+)`);
const WS_CHAR = new RegExp(`[${WS}]`);
const NONE = 0x7fffffff;
// Entries of levels kept at once: the levels met on the way up (every
// step-th one, the step doubling when they no longer fit), and the levels
// computed again, a stretch at a time, for the walk down.
const KEPT = 1 << 22;
// Entries computed between two pauses of a sliced comparison.
const SLICE = 1 << 18;
// Work (level entries and equal tokens slid over) allowed to the exact walk
// over two whole texts: about 2,000 changed tokens in 60,000-word texts.
const BOUND = 3_000_000;

// Words and the white-space runs between them; a text that begins or ends
// with white space has an empty token at that end, an empty text is [""].
export function tokens(text) {
  return String(text ?? "").split(WS_SPLIT);
}

// Whether a UTF-16 unit is white space, learnt from the set once per unit seen.
const wsUnits = new Int8Array(65536).fill(-1);
function isWS(code) {
  let v = wsUnits[code];
  if (v < 0) v = wsUnits[code] = WS_CHAR.test(String.fromCharCode(code)) ? 1 : 0;
  return v === 1;
}

// The tokens of text[from..] as numbers (equal tokens, equal numbers, over
// both texts) with their offsets in the text: token i is text[at[i]..at[i+1]).
function* scan(text, from, ids) {
  const toks = text.slice(from).split(WS_SPLIT);
  const id = new Int32Array(toks.length);
  const at = new Int32Array(toks.length + 1);
  let pos = from;
  for (let i = 0; i < toks.length; i++) {
    if ((i & 0x7fff) === 0x7fff) yield;
    const t = toks[i];
    let n = ids.get(t);
    if (n === undefined) ids.set(t, (n = ids.size));
    id[i] = n;
    at[i] = pos;
    pos += t.length;
  }
  at[toks.length] = pos;
  return { id, at };
}

// Level d holds, for each diagonal k = j - i from kEnd - d to kEnd + d by
// twos (entry t for k = kEnd - d + 2t), the first row i from which the tails
// A[i..] and B[i+k..] are at most d edits apart; every later row of that
// diagonal is too. It comes from the two neighbouring diagonals of level
// d - 1, slid back over equal tokens, and is written into `cur`. Diagonals
// further than `reach` from the start's are left out: no shortest route from
// the start passes there. Returns how many equal tokens were slid over.
function nextLevel(prev, cur, d, A, B, kEnd, reach) {
  const n = A.length;
  const m = B.length;
  let t0 = 0;
  let t1 = d;
  let slid = 0;
  if (reach < NONE) {
    t0 = Math.max(0, Math.ceil((-reach - kEnd + d) / 2));
    t1 = Math.min(d, Math.floor((reach - kEnd + d) / 2));
    for (let t = 0; t < t0 && t <= d; t++) cur[t] = NONE;
    for (let t = Math.max(t1 + 1, 0); t <= d; t++) cur[t] = NONE;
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
    if (x !== NONE) {
      const from = x;
      while (x > 0 && x + k > 0 && A[x - 1] === B[x + k - 1]) x--;
      slid += from - x;
    }
    cur[t] = x;
  }
  return slid;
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
// levels kept on the way (every step-th one), or null once the work (level
// entries and equal tokens slid over) passes `limit`. Pauses now and then.
function* climb(A, B, kEnd, kept, limit) {
  let level = firstLevel(A, B, kEnd);
  let d = 0;
  let step = 1;
  let marks = [level];
  let size = 1;
  let work = 0;
  let spent = A.length - level[0];
  // Two buffers in turn for the levels that are not kept.
  const spare = [new Int32Array(64), new Int32Array(64)];
  while (!reachesStart(level, d, kEnd)) {
    if (spent > limit) return null;
    d++;
    if (spare[d & 1].length <= d) spare[d & 1] = new Int32Array(2 * d + 2);
    const prev = level;
    level = spare[d & 1];
    spent += d + nextLevel(prev, level, d, A, B, kEnd, NONE);
    work += d;
    if (work >= SLICE) {
      work = 0;
      yield;
    }
    if (d % step) continue;
    marks.push(level.slice(0, d + 1));
    size += d + 1;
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
  let size = 0;
  for (let e = base; e < top; e++) size += e + 1;
  if (size <= ctx.kept || top - base === 1) {
    // One stretch at a time: its levels are written over the last one's.
    const kept = [level];
    for (let e = base + 1; e < top; e++) {
      const at = e - base;
      if (!ctx.pool[at] || ctx.pool[at].length <= e) ctx.pool[at] = new Int32Array(e + 1 + (e >> 2));
      nextLevel(kept[at - 1], ctx.pool[at], e, A, B, kEnd, total - e);
      kept.push(ctx.pool[at]);
      ctx.work += e;
      if (ctx.work >= SLICE) {
        ctx.work = 0;
        yield;
      }
    }
    for (let e = top - 1; e >= base; e--) use(kept[e - base], e);
    return;
  }
  const mid = (base + top) >> 1;
  let upper = level;
  for (let e = base + 1; e <= mid; e++) {
    const next = new Int32Array(e + 1);
    nextLevel(upper, next, e, A, B, kEnd, total - e);
    upper = next;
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
  for (let r = p - 1; r > 0; r--) if (!isWS(a.charCodeAt(r)) && isWS(a.charCodeAt(r - 1))) return r;
  return 0;
}

// Stretches of a text marked alike, joined into runs { t, mark }.
function runs(text) {
  const out = [];
  let from = 0;
  let to = 0;
  let mark = "";
  return {
    push(start, end, m) {
      if (start === end) return;
      if (m !== mark || start !== to) {
        if (to > from) out.push({ t: text.slice(from, to), mark });
        from = start;
        mark = m;
      }
      to = end;
    },
    end() {
      if (to > from) out.push({ t: text.slice(from, to), mark });
      return out;
    },
  };
}

// The walk over tokens A against B (token i of A is textA[atA[i]..atA[i + 1])),
// pushed onto the two sides; returns false, having pushed nothing, when
// finding the shortest route takes more than `limit` work.
export function* walk(A, B, atA, atB, left, right, limit, kept = KEPT) {
  const n = A.length;
  const m = B.length;
  const kEnd = m - n;
  const top = yield* climb(A, B, kEnd, kept, limit);
  if (!top) return false;
  const { total, step, marks } = top;
  let i = 0;
  let j = 0;
  let d = total;
  // Equal tokens pass; at the first difference of level d, level d - 1 decides.
  const matches = () => {
    const [i0, j0] = [i, j];
    while (i < n && j < m && A[i] === B[j]) i++, j++;
    left.push(atA[i0], atA[i], "");
    right.push(atB[j0], atB[j], "");
  };
  // Removing A[i] keeps the shortest route when (i + 1, j) is at most d - 1 from the end.
  const decide = (below, e) => {
    matches();
    if (i >= n || j >= m || e !== d - 1) return;
    const t2 = j - i - 1 - kEnd + e;
    const r = t2 >= 0 && t2 <= 2 * e ? below[t2 >> 1] : NONE;
    if (r !== NONE && i + 1 >= r) left.push(atA[i], atA[++i], "rem");
    else right.push(atB[j], atB[++j], "add");
    d--;
  };
  const ctx = { A, B, kEnd, total, kept, work: 0, pool: [] };
  // Every level kept: none to compute again.
  if (step === 1) for (let e = total - 1; e >= 0; e--) decide(marks[e], e);
  else for (let s = marks.length - 1; s >= 0; s--) {
    const base = s * step;
    yield* descend(marks[s], base, Math.min(base + step, total), ctx, decide);
  }
  matches();
  left.push(atA[i], atA[n], "rem");
  right.push(atB[j], atB[m], "add");
  return true;
}

// The walk over a small piece, by its table of longest common tails
// (n + 1) × (m + 1) counts, which a few hundred tokens fill in no time.
// `L` holds at least (n + 1) × (m + 1) counts, whatever they are on entry.
const TABLE_CELLS = 1 << 14;
function tableWalk(A, B, atA, atB, left, right, L) {
  const n = A.length;
  const m = B.length;
  const w = m + 1;
  L.fill(0, n * w, (n + 1) * w);
  for (let i = n - 1; i >= 0; i--) {
    L[i * w + m] = 0;
    for (let j = m - 1; j >= 0; j--) {
      const c = i * w + j;
      if (A[i] === B[j]) L[c] = L[c + w + 1] + 1;
      else L[c] = L[c + w] >= L[c + 1] ? L[c + w] : L[c + 1];
    }
  }
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (A[i] === B[j]) {
      left.push(atA[i], atA[++i], "");
      right.push(atB[j], atB[++j], "");
    } else if (L[(i + 1) * w + j] >= L[i * w + j + 1]) left.push(atA[i], atA[++i], "rem");
    else right.push(atB[j], atB[++j], "add");
  }
  left.push(atA[i], atA[n], "rem");
  right.push(atB[j], atB[m], "add");
}

// The walk over a piece of two texts: by its table when small (`table`
// has room for TABLE_CELLS counts), else as `walk`, giving up past `limit` work.
function* walkPiece(A, B, atA, atB, left, right, limit, kept, table) {
  if ((A.length + 1) * (B.length + 1) <= TABLE_CELLS) {
    tableWalk(A, B, atA, atB, left, right, table);
    return true;
  }
  return yield* walk(A, B, atA, atB, left, right, limit, kept);
}

// At least this many tokens differ: those of each text that the other lacks,
// counted with their repeats.
function fewestEdits(A, B, kinds) {
  const count = new Int32Array(kinds);
  for (let i = 0; i < A.length; i++) count[A[i]]++;
  for (let j = 0; j < B.length; j++) count[B[j]]--;
  let edits = 0;
  for (let k = 0; k < kinds; k++) edits += Math.abs(count[k]);
  return edits;
}

// The comparison, pausing (yield) now and then so that a long one can be
// spread over several turns of the page; returns { left, right }: `a` in
// runs of tokens, those removed marked "rem", and `b`, those added marked
// "add"; the others carry "". Texts too far apart for the walk within
// `bound` work are aligned by the quicker, coarser way of word-align.js, and
// the result then carries `simplified: true`. `kept` bounds the level
// entries held at once (tests lower it and the bound).
export function* diffSteps(a, b, kept = KEPT, bound = BOUND) {
  const textA = String(a ?? "");
  const textB = String(b ?? "");
  const left = runs(textA);
  const right = runs(textB);
  const head = sharedHead(textA, textB);
  left.push(0, head, "");
  right.push(0, head, "");
  const ids = new Map();
  const { id: A, at: atA } = yield* scan(textA, head, ids);
  yield;
  const { id: B, at: atB } = yield* scan(textB, head, ids);
  yield;
  // A route of d edits costs about d * d / 2 work at least: hopeless ones are not tried.
  const least = fewestEdits(A, B, ids.size);
  if (least * least <= 2 * bound && (yield* walk(A, B, atA, atB, left, right, bound, kept))) {
    return { left: left.end(), right: right.end() };
  }
  const table = new Uint16Array(TABLE_CELLS);
  yield* align({ A, B, atA, atB, textA, textB }, left, right, (A2, B2, atA2, atB2, limit) =>
    walkPiece(A2, B2, atA2, atB2, left, right, limit, kept, table),
  );
  return { left: left.end(), right: right.end(), simplified: true };
}

export function diffWords(a, b, kept = KEPT, bound = BOUND) {
  const steps = diffSteps(a, b, kept, bound);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}
