// A quicker, coarser alignment of two texts, for those too far apart for the
// exact walk to be found in good time. Paragraphs first: those found once in
// each text and in the same order anchor the rest (patience matching), gaps
// between anchors being searched again the same way. Paragraphs left
// unmatched are compared word by word: by the exact walk when that is quick
// (its work bounded by their length), else by anchoring on the words found
// once in each, and whatever still differs is marked whole. Every piece is
// bounded by its own length, so the whole grows with the length of the texts.

// Work allowed to the exact walk over a piece of a and b tokens.
const pieceLimit = (a, b) => 16 * (a + b) + 1024;
// Work (tokens looked at) allowed to the anchoring, per token of both texts.
const ANCHOR_WORK = 8;
// Tokens handled between two pauses.
const SLICE = 1 << 13;

// Where the paragraphs of a text start, as token numbers, with its token
// count at the end: a paragraph ends with the white space that holds a line
// break (tokens alternate, words at even numbers).
function paragraphs(text, at) {
  const n = at.length - 1;
  const cuts = [0];
  let nl = text.indexOf("\n", at[0]);
  for (let i = 1; i < n && nl >= 0; i += 2) {
    if (nl >= at[i + 1]) continue;
    if (i + 1 < n) cuts.push(i + 1);
    nl = text.indexOf("\n", at[i + 1]);
  }
  cuts.push(n);
  return cuts;
}

// The pairs (i, j) with j rising, most of them, kept from pairs whose i rises.
function longestRising(pairs) {
  const tops = []; // tops[l]: the pair ending the best rising run of length l + 1
  const back = new Array(pairs.length);
  for (let p = 0; p < pairs.length; p++) {
    const y = pairs[p][1];
    let lo = 0;
    let hi = tops.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (pairs[tops[mid]][1] < y) lo = mid + 1;
      else hi = mid;
    }
    back[p] = lo > 0 ? tops[lo - 1] : -1;
    tops[lo] = p;
  }
  const out = [];
  for (let p = tops.length ? tops[tops.length - 1] : -1; p >= 0; p = back[p]) out.push(pairs[p]);
  return out.reverse();
}

// The items found exactly once in X[x0..x1) and once in Y[y0..y1), paired,
// those out of order left out.
function uniqueAnchors(X, Y, x0, x1, y0, y1) {
  const seen = new Map(); // item -> [count in X, place in X, count in Y, place in Y]
  for (let i = x0; i < x1; i++) {
    const e = seen.get(X[i]);
    if (e) e[0]++;
    else seen.set(X[i], [1, i, 0, -1]);
  }
  for (let j = y0; j < y1; j++) {
    const e = seen.get(Y[j]);
    if (e) (e[2]++, (e[3] = j));
  }
  const pairs = [];
  // In order of first appearance in X.
  for (const e of seen.values()) if (e[0] === 1 && e[2] === 1) pairs.push([e[1], e[3]]);
  return longestRising(pairs);
}

// X[x0..x1) against Y[y0..y1) in stretches, in order: { x0, x1, y0, y1, same }
// where `same` stretches are equal item for item and the others differ.
// Equal openings and endings pass first; then the anchors, and the gaps
// between them searched again, while the work stays within `budget`.
function anchored(X, Y, x0, x1, y0, y1, budget) {
  const out = [];
  const stack = [{ x0, x1, y0, y1, same: false, look: true }];
  let work = 0;
  while (stack.length) {
    const r = stack.pop();
    if (!r.look) {
      if (r.x1 > r.x0 || r.y1 > r.y0) out.push(r);
      continue;
    }
    let { x0: a0, x1: a1, y0: b0, y1: b1 } = r;
    const s0 = a0;
    while (a0 < a1 && b0 < b1 && X[a0] === Y[b0]) a0++, b0++;
    if (a0 > s0) out.push({ x0: s0, x1: a0, y0: b0 - (a0 - s0), y1: b0, same: true });
    const e1 = a1;
    while (a1 > a0 && b1 > b0 && X[a1 - 1] === Y[b1 - 1]) a1--, b1--;
    if (e1 > a1) stack.push({ x0: a1, x1: e1, y0: b1, y1: b1 + (e1 - a1), same: true });
    let anchors = [];
    if (a0 < a1 && b0 < b1 && work < budget) {
      work += a1 - a0 + b1 - b0;
      anchors = uniqueAnchors(X, Y, a0, a1, b0, b1);
    }
    // Last first: the stack hands them back in order.
    let [ax, by] = [a1, b1];
    for (let k = anchors.length - 1; k >= 0; k--) {
      const [x, y] = anchors[k];
      stack.push({ x0: x + 1, x1: ax, y0: y + 1, y1: by, same: false, look: true });
      stack.push({ x0: x, x1: x + 1, y0: y, y1: y + 1, same: true });
      [ax, by] = [x, y];
    }
    stack.push({ x0: a0, x1: ax, y0: b0, y1: by, same: false, look: anchors.length > 0 });
  }
  return out;
}

// Whether fewer than a third of the words of the shorter piece are found in
// the other (counted with their repeats; words at even token numbers).
function fewShared(A, B, i0, i1, j0, j1) {
  const count = new Map();
  for (let i = i0 + (i0 & 1); i < i1; i += 2) count.set(A[i], (count.get(A[i]) ?? 0) + 1);
  let shared = 0;
  for (let j = j0 + (j0 & 1); j < j1; j += 2) {
    const c = count.get(B[j]);
    if (c) (shared++, count.set(B[j], c - 1));
  }
  return 3 * shared < Math.min(i1 - i0, j1 - j0) / 2;
}

// `texts`: { A, B, atA, atB, textA, textB }, the tokens as numbers and their
// offsets (see word-diff.js); the alignment is pushed onto `left` and
// `right`. `exact(A, B, atA, atB, limit)` is the exact walk over a piece,
// pushing its marks, or false having pushed nothing when over `limit` work.
export function* align(texts, left, right, exact) {
  const { A, B, atA, atB, textA, textB } = texts;
  const cutsA = paragraphs(textA, atA);
  const cutsB = paragraphs(textB, atB);
  yield;
  const ids = new Map();
  const idsOf = (text, at, cuts) => {
    const out = new Int32Array(cuts.length - 1);
    for (let p = 0; p + 1 < cuts.length; p++) {
      const t = text.slice(at[cuts[p]], at[cuts[p + 1]]);
      let v = ids.get(t);
      if (v === undefined) ids.set(t, (v = ids.size));
      out[p] = v;
    }
    return out;
  };
  const PA = idsOf(textA, atA, cutsA);
  yield;
  const PB = idsOf(textB, atB, cutsB);
  yield;
  let done = 0;
  const pause = function* (tokens) {
    done += tokens;
    if (done >= SLICE) {
      done = 0;
      yield;
    }
  };
  const same = (i0, i1, j0, j1) => {
    left.push(atA[i0], atA[i1], "");
    right.push(atB[j0], atB[j1], "");
  };
  const whole = (i0, i1, j0, j1) => {
    left.push(atA[i0], atA[i1], "rem");
    right.push(atB[j0], atB[j1], "add");
  };
  const tryExact = (i0, i1, j0, j1) =>
    exact(A.subarray(i0, i1), B.subarray(j0, j1), atA.subarray(i0, i1 + 1), atB.subarray(j0, j1 + 1), pieceLimit(i1 - i0, j1 - j0));
  // Tokens A[i0..i1) against B[j0..j1), word by word; pieces with few
  // words in common are marked whole, not as a scatter of words.
  const words = function* (i0, i1, j0, j1) {
    yield* pause(i1 - i0 + j1 - j0);
    if (i0 === i1 || j0 === j1 || fewShared(A, B, i0, i1, j0, j1)) return whole(i0, i1, j0, j1);
    if (yield* tryExact(i0, i1, j0, j1)) return;
    for (const s of anchored(A, B, i0, i1, j0, j1, ANCHOR_WORK * (i1 - i0 + j1 - j0))) {
      if (s.same) same(s.x0, s.x1, s.y0, s.y1);
      else if (s.x0 === s.x1 || s.y0 === s.y1 || !(yield* tryExact(s.x0, s.x1, s.y0, s.y1))) whole(s.x0, s.x1, s.y0, s.y1);
    }
  };
  for (const s of anchored(PA, PB, 0, PA.length, 0, PB.length, ANCHOR_WORK * (PA.length + PB.length))) {
    if (s.same) {
      same(cutsA[s.x0], cutsA[s.x1], cutsB[s.y0], cutsB[s.y1]);
      yield* pause(cutsA[s.x1] - cutsA[s.x0]);
    } else if (s.x1 - s.x0 === s.y1 - s.y0) {
      // As many paragraphs on each side: taken pair by pair.
      for (let p = 0; p < s.x1 - s.x0; p++) yield* words(cutsA[s.x0 + p], cutsA[s.x0 + p + 1], cutsB[s.y0 + p], cutsB[s.y0 + p + 1]);
    } else {
      yield* words(cutsA[s.x0], cutsA[s.x1], cutsB[s.y0], cutsB[s.y1]);
    }
  }
}
