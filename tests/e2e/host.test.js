// The host: start-up failures, the asset store as the page sees it, the
// link opener, the document's content policy, and navigation that would
// leave the interface.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { clickCard, projectStore } from "./desk-helpers.js";
import { BINARY, cleanup, launch, makeProfile, openedUrls, scaled, until } from "./harness.js";

test("without a display the app says why on stderr and exits with 101", () => {
  const profile = makeProfile();
  const r = spawnSync(BINARY, [], {
    env: { PATH: process.env.PATH, HOME: profile.home, XDG_DATA_HOME: profile.data, DISPLAY: "", WAYLAND_DISPLAY: "" },
    encoding: "utf8",
    timeout: scaled(20000),
  });
  cleanup(profile);
  assert.equal(r.status, 101);
  assert.match(r.stderr, /^erreur au lancement de l'application Tessaryn: /m);
});

let app;
// A web server on this machine that records every request reaching it.
const requests = [];
let server;
let web;
before(async () => {
  server = createServer((req, res) => {
    requests.push(req.url);
    res.end("x");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  web = `http://127.0.0.1:${server.address().port}`;
  // An imported card whose text asks for a picture from the web.
  const imported = `<div style="background-image:url(${web}/fond-carte.png);position:fixed">Texte importé</div>`;
  app = await launch({ store: projectStore([{ id: "c0", p: "I", t: "Importée", s: "[ESQUISSÉ]", x: "", full: imported }]) });
  // A test page region of links; each click is recorded with whether something cancelled it.
  await app.exec(`
    const box = document.createElement('div');
    box.id = 'linkbox';
    box.style.cssText = 'position:fixed;left:400px;top:300px;z-index:99;background:white;padding:8px';
    const links = {
      blankHttps: ['https://example.org/a', '_blank'],
      plainHttps: ['https://example.org/b', ''],
      mail: ['mailto:autrice@example.org', ''],
      blankFtp: ['ftp://example.org/c', '_blank'],
      blankRelative: ['aide.html', '_blank'],
      blankTel: ['tel:+33123456789', '_blank'],
      noHref: [null, '_blank'],
      aboutBlank: ['about:blank', ''],
    };
    for (const [id, [href, target]] of Object.entries(links)) {
      const a = document.createElement('a');
      a.id = id; a.textContent = id + ' '; a.style.display = 'block';
      if (href !== null) a.setAttribute('href', href);
      if (target) a.target = target;
      box.append(a);
    }
    const span = document.createElement('span');
    span.id = 'inner'; span.textContent = 'inside';
    box.querySelector('#blankHttps').append(span);
    document.body.append(box);
    window.__clicks = [];
    // Runs after the link opener: records its verdict, then keeps the page where it is.
    window.addEventListener('click', (e) => {
      window.__clicks.push(e.defaultPrevented);
      e.preventDefault();
    });
  `);
});
after(async () => {
  await app.quit();
  cleanup(app.profile);
  server.close();
});

// A click as the page receives it; WebDriver's key actions do not reach
// mouse events in this engine, so modifiers are set on the event itself.
async function clickLink(id, { ctrl = false, shift = false, alt = false, meta = false, button = 0 } = {}) {
  return app.exec(
    `const [id, init] = arguments;
     document.getElementById(id).dispatchEvent(new MouseEvent('click',
       { bubbles: true, cancelable: true, composed: true, ...init }));
     return window.__clicks.pop();`,
    id,
    { ctrlKey: ctrl, shiftKey: shift, altKey: alt, metaKey: meta, button },
  );
}

async function expectOpened(before, url, label) {
  await until(() => openedUrls(app.profile).length > before, `${label}: nothing reached the desktop`);
  assert.equal(openedUrls(app.profile).at(-1), url, label);
}

test("a real click on a link opened in a new window goes to the default browser", async () => {
  const before = openedUrls(app.profile).length;
  await app.driver.findElement({ id: "inner" }).click(); // text inside the anchor
  assert.equal(await app.exec("return window.__clicks.pop()"), true);
  await expectOpened(before, "https://example.org/a", "real click");
  assert.equal(await app.exec("return location.protocol"), "tessaryn:");
});

test("the link opener's rules, click by click", async () => {
  const cases = [
    { id: "blankHttps", url: "https://example.org/a" },
    { id: "inner", url: "https://example.org/a" },
    { id: "plainHttps", url: null },
    { id: "plainHttps", ctrl: true, url: "https://example.org/b" },
    { id: "plainHttps", shift: true, url: "https://example.org/b" },
    { id: "mail", ctrl: true, url: "mailto:autrice@example.org" },
    { id: "mail", ctrl: true, alt: true, url: null },
    { id: "blankHttps", meta: true, url: null },
    { id: "blankHttps", button: 1, url: null },
    { id: "blankFtp", url: null },
    { id: "blankRelative", url: null },
    { id: "blankTel", url: "tel:+33123456789" },
    { id: "noHref", url: null },
  ];
  for (const c of cases) {
    const before = openedUrls(app.profile).length;
    const label = JSON.stringify(c);
    assert.equal(await clickLink(c.id, c), c.url !== null, `${label}: intercepted`);
    if (c.url) await expectOpened(before, c.url, label);
  }
  // Nothing else arrived late.
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(openedUrls(app.profile).length, 1 + 6);
  assert.equal(await app.exec("return location.href"), "tessaryn://app/index.html");
});

test("a click the page already cancelled is left alone", async () => {
  const before = openedUrls(app.profile).length;
  const cancelled = await app.exec(`
    const a = document.getElementById('blankHttps');
    const stop = (e) => e.preventDefault();
    a.addEventListener('click', stop);
    a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }));
    a.removeEventListener('click', stop);
    return window.__clicks.pop();`);
  assert.equal(cancelled, true);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(openedUrls(app.profile).length, before);
});

test("every path of the app's origin is answered with the interface document", async () => {
  const answers = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    Promise.all(['projets/index.js', '/', 'projets/roman.js?x=1', 'caf%C3%A9/'].map(async (p) => {
      const r = await fetch(p);
      const text = await r.text();
      return [r.status, r.headers.get('content-type'), text.includes('<title>Tessaryn</title>'),
        /^default-src tessaryn: data: blob:; script-src 'sha256-/.test(r.headers.get('content-security-policy'))];
    })).then(done);`);
  for (const a of answers) assert.deepEqual(a, [200, "text/html", true, true]);
});

test("the page fetches nothing from outside the app: an imported style, pictures, requests, media", async () => {
  await app.exec(`window.__blocked = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__blocked.push(e.violatedDirective + ' ' + e.blockedURI));`);
  // The author opens the imported card: its text asks for a picture from the web.
  await clickCard(app, 0);
  await until(() => app.exec("return document.getElementById('e_full').textContent.includes('Texte importé')"));
  // What else a page could try, and what it must still be able to load.
  const loaded = await app.driver.executeAsyncScript(
    `const [web, done] = arguments;
     const img = (src) => new Promise((r) => { const i = new Image(); i.onload = () => r(true); i.onerror = () => r(false); i.src = src; });
     const div = document.createElement('div');
     div.setAttribute('style', 'width:5px;height:5px;background-image:url(' + web + '/attribut.png)');
     document.body.append(div);
     const frame = document.createElement('iframe');
     frame.src = web + '/cadre.html';
     document.body.append(frame);
     fetch(web + '/requete').catch(() => {});
     new Audio(web + '/son.ogg').play().catch(() => {});
     const canvas = document.createElement('canvas');
     canvas.toBlob(async (blob) => done({
       web: await img(web + '/image.png'),
       blob: await img(URL.createObjectURL(blob)),
       data: await img(canvas.toDataURL()),
     }));`,
    web,
  );
  assert.deepEqual(loaded, { web: false, blob: true, data: true });
  // A frame's violation names only the origin.
  // The imported card's picture is taken out before it reaches the editor, so
  // it is never even asked for; the rest is stopped by the policy.
  assert.equal(await app.exec("return document.getElementById('e_full').innerHTML.includes('fond-carte')"), false);
  const wanted = ["img-src /attribut.png", "img-src /image.png", "frame-src ",
    "connect-src /requete", "media-src /son.ogg"].map((w) => w.replace(" ", " " + web));
  let blocked;
  await until(async () => {
    blocked = await app.exec("return window.__blocked");
    return wanted.every((w) => blocked.includes(w));
  }, "the policy did not stop every request").catch((e) => assert.fail(e.message + ": " + blocked));
  assert.deepEqual(requests, [], "nothing reached the web server");
});

test("the window never navigates away from the interface", async () => {
  const before = openedUrls(app.profile).length;
  await app.exec("window.__sameDocument = true");
  // The author clicks an about: link.
  await app.driver.findElement({ id: "aboutBlank" }).click();
  const attempts = [
    "location.href = 'https://example.org/redirect'",
    "location.href = 'file:///etc/passwd'",
    "location.href = 'about:blank'",
    "location.href = 'about:srcdoc'",
    "location.href = 'data:text/html,ailleurs'",
    "location.href = 'tessaryn://app/autre.html'",
    "location.href = 'tessaryn://app/index.html'",
    "location.reload()",
    "window.open('about:blank')",
  ];
  for (const attempt of attempts) {
    await app.exec(attempt);
    // A navigation is asked for at the page's next turn, and the host decides
    // on it before it answers a later message of the page.
    await app.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      setTimeout(() => webkit.messageHandlers.tessaryn
        .postMessage(JSON.stringify({ op: "store.read", key: "qelm:idx", from: 0 })).then(() => done(), () => done()), 0);`);
    assert.equal(await app.exec("return location.href"), "tessaryn://app/index.html", attempt);
    assert.equal(await app.exec("return window.__sameDocument === true"), true, `${attempt}: the document was replaced`);
  }
  assert.equal(openedUrls(app.profile).length, before, "a script cannot open the browser");
  assert.equal(await app.exec("return document.documentElement.dataset.ready"), "1");
  // Moving to an anchor of the document itself stays allowed.
  await app.exec("location.hash = 'haut'");
  await until(() => app.exec("return location.hash === '#haut'"), "an anchor of the page was refused");
  assert.equal(await app.exec("return window.__sameDocument === true"), true);
  await app.exec("history.replaceState(null, '', 'tessaryn://app/index.html')");
});
