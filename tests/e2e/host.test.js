// The host: start-up failures, the asset store as the page sees it, the
// link opener, and navigation that would leave the interface.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { after, before, test } from "node:test";
import { BINARY, cleanup, launch, makeProfile, openedUrls, until } from "./harness.js";

test("without a display the app says why on stderr and exits with 101", () => {
  const profile = makeProfile();
  const r = spawnSync(BINARY, [], {
    env: { PATH: process.env.PATH, HOME: profile.home, XDG_DATA_HOME: profile.data, DISPLAY: "", WAYLAND_DISPLAY: "" },
    encoding: "utf8",
    timeout: 20000,
  });
  cleanup(profile);
  assert.equal(r.status, 101);
  assert.match(r.stderr, /^erreur au lancement de l'application Tessaryn: /m);
});

let app;
before(async () => {
  app = await launch();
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
      return [r.status, r.headers.get('content-type'), text.includes('<title>Tessaryn</title>')];
    })).then(done);`);
  for (const a of answers) assert.deepEqual(a, [200, "text/html", true]);
});

test("the window never navigates away from the interface", async () => {
  const before = openedUrls(app.profile).length;
  await app.exec("location.href = 'https://example.org/redirect'");
  await app.exec("location.href = 'file:///etc/passwd'");
  await new Promise((r) => setTimeout(r, 700));
  assert.equal(await app.exec("return location.href"), "tessaryn://app/index.html");
  assert.equal(openedUrls(app.profile).length, before, "a script cannot open the browser");
  assert.equal(await app.exec("return document.documentElement.dataset.ready"), "1");
});
