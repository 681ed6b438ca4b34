#!/usr/bin/env python3
"""Generates a book model of a long novel (default: 150,000 words in 60
chapters) for tessaryn-book, as EPUB, DOCX or ODT, with the markup the page
produces: a section label when the section changes, headings, paragraphs
with some bold and italic.

usage: novel_model.py FORMAT [WORDS] [CHAPTERS] > model.json"""

import json
import random
import sys

WORDS = ("le la les un une des et mais donc or ni car que qui quoi dont où pluie ville nuit jour maison porte "
         "fenêtre jardin rivière chemin lettre secret silence regard visage main cœur voix mémoire été hiver "
         "matin soir lumière ombre vent mer route train gare café rue place église école forêt montagne "
         "marchait regardait pensait attendait écrivait ouvrit ferma sourit murmura répondit tomba resta "
         "lentement soudain encore jamais toujours déjà peut-être presque très trop assez ancien nouvelle "
         "grand petite vieux jeune froid chaude sombre claire étrange").split()


def sentence(rng, n):
    words = [rng.choice(WORDS) for _ in range(n)]
    words[0] = words[0].capitalize()
    return " ".join(words) + rng.choice([".", ".", ".", " !", " ?", "…"])


def paragraphs(rng, words):
    out, left = [], words
    while left > 0:
        n = min(left, rng.randint(40, 140))
        sentences, k = [], n
        while k > 0:
            m = min(k, rng.randint(6, 22))
            sentences.append(sentence(rng, m))
            k -= m
        out.append(" ".join(sentences))
        left -= n
    return out


def runs_of(rng, text):
    """Splits a paragraph into runs, a few of them bold or italic."""
    words, runs, i = text.split(" "), [], 0
    while i < len(words):
        n = rng.randint(3, 30)
        piece = " ".join(words[i:i + n]) + (" " if i + n < len(words) else "")
        style = rng.random()
        runs.append({"t": piece, "b": style < 0.05, "i": 0.05 <= style < 0.12})
        i += n
    return runs


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def model(fmt, total_words=150_000, chapters=60, seed=7):
    rng = random.Random(seed)
    title, author = "La Maison des pluies", "Jeanne d'Arbois"
    per = total_words // chapters
    chapter_list = []
    for c in range(chapters):
        section = f"Partie {c // 15 + 1}"
        ctitle = f"Chapitre {c + 1} : {rng.choice(WORDS)} et {rng.choice(WORDS)}"
        chapter_list.append((section, ctitle, paragraphs(rng, per)))
    if fmt == "epub":
        out, previous = [], None
        for section, ctitle, paras in chapter_list:
            head = f'<p class="sec">{esc(section)}</p>\n' if section != previous else ""
            previous = section
            body = "\n".join(f"<p>{esc(p)}</p>" for p in paras)
            out.append({"title": ctitle, "xhtml": f"{head}<h1>{esc(ctitle)}</h1>\n{body}"})
        return {"format": "epub", "title": title, "author": author, "chapters": out}
    blocks = [{"t": "title", "x": title}, {"t": "author", "x": author}]
    for _, ctitle, paras in chapter_list:
        blocks.append({"t": "h1", "x": ctitle})
        blocks.extend({"t": "p", "runs": runs_of(rng, p)} for p in paras)
    return {"format": fmt, "title": title, "author": author, "blocks": blocks}


if __name__ == "__main__":
    fmt = sys.argv[1] if len(sys.argv) > 1 else "epub"
    words = int(sys.argv[2]) if len(sys.argv) > 2 else 150_000
    chapters = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    json.dump(model(fmt, words, chapters), sys.stdout, ensure_ascii=False)
