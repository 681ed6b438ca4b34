// The Debian package: what it holds, that its metadata passes the desktop's
// validators, that the installed programs answer and that the installed app
// starts from its desktop entry and shows its page. When the tests run as
// root on a machine without Tessaryn installed, the package is also really
// installed and removed, and the author's files outlive the removal.
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { App, cleanup, launch, makeProfile, until } from "./harness.js";
import { card, workspace } from "./workspace-helpers.js";
import { iconSizes, screenshotWindow, windowsOf } from "./x11.js";

const ROOT = resolve(import.meta.dirname, "../..");
const BUILD = resolve(ROOT, process.env.TESSARYN_BUILD || "build");
const SCREENSHOTS = join(ROOT, "tests/artifacts/screenshots");
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];

const work = mkdtempSync(join(tmpdir(), "tessaryn-package-"));
const installed = join(work, "root");
const profiles = [];
const children = [];
let deb;
let version;

before(() => {
  version = /^project\(tessaryn VERSION (\S+)/m.exec(readFileSync(join(ROOT, "CMakeLists.txt"), "utf8"))[1];
  execFileSync("cpack", ["-G", "DEB", "-B", join(work, "out"), "--config", join(BUILD, "CPackConfig.cmake")], {
    cwd: BUILD,
    stdio: "pipe",
  });
  deb = readdirSync(join(work, "out"))
    .filter((f) => f.endsWith(".deb"))
    .map((f) => join(work, "out", f))[0];
  assert.ok(deb, "cpack made no .deb");
  execFileSync("dpkg-deb", ["-x", deb, installed]);
});

after(() => {
  children.forEach((c) => c.exitCode === null && c.signalCode === null && c.kill("SIGKILL"));
  profiles.forEach(cleanup);
  rmSync(work, { recursive: true, force: true });
});

const field = (name) => execFileSync("dpkg-deb", ["-f", deb, name], { encoding: "utf8" }).trim();
const at = (path) => join(installed, path);
const bin = (name) => at(`usr/bin/${name}`);
const run = (file, args, env = {}) =>
  spawnSync(file, args, { encoding: "utf8", env: { PATH: process.env.PATH, HOME: work, ...env } });

test("the package holds the programs, the desktop entry, icons, metadata and manual pages, and nothing else", () => {
  assert.equal(field("Package"), "tessaryn");
  assert.equal(field("Version"), version);
  assert.equal(field("Architecture"), execFileSync("dpkg", ["--print-architecture"], { encoding: "utf8" }).trim());
  // Computed from what the binaries link, plus what is read at run time.
  const depends = field("Depends");
  for (const dep of [/libwebkit2gtk-4\.1-0/, /libgtk-3-0/, /libsqlite3-0/, /libc6/, /fonts-dejavu-core/, /fonts-liberation2/, /hunspell-fr/])
    assert.match(depends, dep);
  assert.match(field("Recommends"), /gstreamer1\.0-plugins-good/);

  const files = execFileSync("dpkg-deb", ["-c", deb], { encoding: "utf8" })
    .split("\n")
    .filter((l) => l && !l.startsWith("d"))
    .map((l) => l.slice(l.indexOf("./") + 1));
  const expected = [
    "/usr/bin/tessaryn",
    "/usr/bin/tessaryn-kv",
    "/usr/bin/tessaryn-book",
    "/usr/share/applications/org.tessaryn.Tessaryn.desktop",
    "/usr/share/metainfo/org.tessaryn.Tessaryn.metainfo.xml",
    "/usr/share/icons/hicolor/scalable/apps/org.tessaryn.Tessaryn.svg",
    ...ICON_SIZES.map((s) => `/usr/share/icons/hicolor/${s}x${s}/apps/org.tessaryn.Tessaryn.png`),
    "/usr/share/man/man1/tessaryn.1.gz",
    "/usr/share/man/man1/tessaryn-kv.1.gz",
    "/usr/share/man/man1/tessaryn-book.1.gz",
    "/usr/share/man/fr/man1/tessaryn.1.gz",
  ];
  assert.deepEqual([...files].sort(), [...expected].sort());

  for (const size of ICON_SIZES) {
    const dims = execFileSync("identify", ["-format", "%wx%h", at(`usr/share/icons/hicolor/${size}x${size}/apps/org.tessaryn.Tessaryn.png`)], {
      encoding: "utf8",
    });
    assert.equal(dims, `${size}x${size}`);
  }
  // Stripped: no debugging sections shipped.
  for (const name of ["tessaryn", "tessaryn-kv", "tessaryn-book"])
    assert.doesNotMatch(execFileSync("file", [bin(name)], { encoding: "utf8" }), /with debug_info|not stripped/);
});

test("the desktop entry, the metadata and the manual pages pass their validators", () => {
  const desktop = run("desktop-file-validate", [at("usr/share/applications/org.tessaryn.Tessaryn.desktop")]);
  assert.equal(desktop.status, 0, desktop.stdout + desktop.stderr);
  assert.equal(desktop.stdout + desktop.stderr, "");

  const meta = run("appstreamcli", ["validate", "--no-net", "--explain", at("usr/share/metainfo/org.tessaryn.Tessaryn.metainfo.xml")]);
  assert.equal(meta.status, 0, meta.stdout + meta.stderr);
  assert.match(meta.stdout, /Validation was successful/);
  const xml = readFileSync(at("usr/share/metainfo/org.tessaryn.Tessaryn.metainfo.xml"), "utf8");
  assert.match(xml, new RegExp(`<release version="${version.replace(/\./g, "\\.")}"`));
  assert.match(xml, /<summary xml:lang="fr">/);
  assert.match(xml, /<launchable type="desktop-id">org\.tessaryn\.Tessaryn\.desktop<\/launchable>/);

  for (const page of ["man1/tessaryn.1.gz", "man1/tessaryn-kv.1.gz", "man1/tessaryn-book.1.gz", "fr/man1/tessaryn.1.gz"]) {
    const source = execFileSync("gzip", ["-dc", at(`usr/share/man/${page}`)]);
    const check = spawnSync("groff", ["-k", "-man", "-Tutf8", "-ww", "-z"], { input: source, encoding: "utf8" });
    assert.equal(check.stderr, "", `${page}: groff warns`);
    assert.equal(check.status, 0);
  }
  // The manual says where the author's files are, and that removal keeps them.
  const man = execFileSync("gzip", ["-dc", at("usr/share/man/man1/tessaryn.1.gz")], { encoding: "utf8" });
  assert.match(man, /workspace\.db/);
  assert.match(man, /Removing the package never removes these files/);
});

test("the installed programs answer --version and --help, and refuse what they do not know", () => {
  const cases = [
    ["tessaryn", ["--version"], 0, new RegExp(`^Tessaryn ${version}\\n$`)],
    ["tessaryn", ["-V"], 0, new RegExp(`^Tessaryn ${version}\\n$`)],
    ["tessaryn-kv", ["--version"], 0, new RegExp(`^tessaryn-kv ${version}\\n$`)],
    ["tessaryn-book", ["--version"], 0, new RegExp(`^tessaryn-book ${version}\\n$`)],
    ["tessaryn-kv", ["--help"], 0, /Exit status: 0 success/],
    ["tessaryn-book", ["--help"], 0, /--out FILE/],
    ["tessaryn-book", ["--help"], 0, /--layout manuscript\|screenplay\|play/],
  ];
  for (const [name, args, status, out] of cases) {
    const r = run(bin(name), args, { DISPLAY: "" });
    assert.equal(r.status, status, `${name} ${args.join(" ")}: ${r.stderr}`);
    assert.match(r.stdout, out, `${name} ${args.join(" ")}`);
  }
  // --help needs no display and names the folders in use, in the terminal's language.
  const env = { DISPLAY: "", XDG_DATA_HOME: join(work, "données"), XDG_CONFIG_HOME: join(work, "réglages") };
  const en = run(bin("tessaryn"), ["--help"], { ...env, LANG: "C.UTF-8" });
  assert.equal(en.status, 0);
  assert.match(en.stdout, /^Usage: tessaryn/);
  assert.ok(en.stdout.includes(join(work, "données", "tessaryn") + "/workspace.db"), en.stdout);
  assert.ok(en.stdout.includes(join(work, "réglages", "tessaryn")), en.stdout);
  const fr = run(bin("tessaryn"), ["--help"], { ...env, LANG: "fr_FR.UTF-8" });
  assert.match(fr.stdout, /^Utilisation : tessaryn/);
  assert.match(fr.stdout, /Code de sortie/);
  // Nothing was created by asking for help.
  assert.equal(existsSync(join(work, "données")), false);

  const bad = run(bin("tessaryn"), ["--frobnicate"], { LANG: "C.UTF-8", DISPLAY: process.env.DISPLAY });
  assert.equal(bad.status, 2);
  assert.match(bad.stderr, /unknown option '--frobnicate'/);
  assert.equal(run(bin("tessaryn-kv"), ["--frobnicate"]).status, 2);
  assert.equal(run(bin("tessaryn-book"), ["--frobnicate"]).status, 2);
});

test("the desktop entry starts the installed app from anywhere, with its page and icon", async () => {
  const entry = readFileSync(at("usr/share/applications/org.tessaryn.Tessaryn.desktop"), "utf8");
  const exec = /^Exec=(.*)$/m.exec(entry)[1].split(" ").filter((a) => !a.startsWith("%"));
  const profile = makeProfile();
  profiles.push(profile);
  const elsewhere = mkdtempSync(join(work, "cwd-"));
  const child = spawn(exec[0], exec.slice(1), {
    cwd: elsewhere,
    env: { ...new App(profile).env(), PATH: `${at("usr/bin")}:${process.env.PATH}` },
    stdio: "ignore",
  });
  children.push(child);
  const ended = new Promise((r) => child.once("exit", (code) => r(code)));
  const window = await until(
    () => windowsOf(child.pid).find((w) => w.transientFor === null && w.name.endsWith("Tessaryn")),
    "the installed app showed no window",
    30000,
  );
  // The page comes from inside the binary: the workspace is made and written.
  await until(() => existsSync(join(profile.data, "tessaryn", "workspace.db")), "no workspace", 15000);
  assert.ok(iconSizes(window.id).length > 0, "the window has no icon");
  screenshotWindow(window.id, "installed-app");
  child.kill("SIGTERM");
  assert.equal(await ended, 0);

  // Through WebDriver: the installed binary's page is the whole interface.
  const app = await launch({ binary: bin("tessaryn"), profile, width: 1400, height: 900 });
  try {
    assert.equal(await app.exec("return !!document.getElementById('list') && !!document.getElementById('editor')"), true);
    assert.equal(await app.exec("tessaryn.ws.beats[0].t = 'installé'; return tessaryn.save();"), true);
  } finally {
    await app.quit();
  }
});

// The pictures the metadata shows, taken from the installed app on a small project.
test("screenshots for the software centre", async () => {
  mkdirSync(SCREENSHOTS, { recursive: true });
  const words = (n, seed) => Array.from({ length: n }, (_, k) => ["la", "mer", "ce", "soir", "portait", "les", "voix", "du", "port"][(k * 5 + seed) % 9]).join(" ");
  const cards = [1, 2, 3, 4, 5].map((i) =>
    card(`c_${i}`, `Chapitre ${i}`, {
      s: i < 3 ? "[ÉCRIT]" : "[ESQUISSÉ]",
      x: `Le chapitre ${i}, en quelques mots.`,
      full: `<div>${words(60, i)}.</div><div>${words(40, i + 1)}.</div>`,
      hist: [{ ts: 1765000000000 + i, full: `<div>${words(55, i)}.</div><div>${words(40, i + 2)}.</div>` }],
    }),
  );
  const app = await launch({
    binary: bin("tessaryn"),
    store: workspace([{ name: "Le Phare", file: "le-phare.js", cards }]),
    width: 1400,
    height: 900,
  });
  profiles.push(app.profile);
  try {
    await app.exec("tessaryn.selectCard(1)");
    await app.screenshot("screenshots/main-screen");
    await app.exec("tessaryn.selectCard(1); return tessaryn.openHistory(1).then(() => { tessaryn.toggleCompare(0); tessaryn.toggleCompare(1) })");
    await app.screenshot("screenshots/history");
  } finally {
    await app.quit();
  }
  for (const name of ["main-screen", "history"]) assert.ok(existsSync(join(SCREENSHOTS, `${name}.png`)));
});

const asRoot = process.getuid?.() === 0 && !existsSync("/usr/bin/tessaryn") && spawnSync("apt-get", ["--version"]).status === 0;
test("installed for real with apt-get, then removed, leaving the author's files", { skip: !asRoot && "needs root and no Tessaryn installed" }, () => {
  const author = makeProfile();
  profiles.push(author);
  const workspaceFile = join(author.data, "tessaryn", "workspace.db");
  mkdirSync(join(author.data, "tessaryn"), { recursive: true });
  writeFileSync(workspaceFile, "the author's workspace");
  const env = { ...process.env, DEBIAN_FRONTEND: "noninteractive" };
  try {
    execFileSync("apt-get", ["install", "-y", "-qq", "--no-install-recommends", deb], { env, stdio: "pipe" });
    assert.equal(execFileSync("tessaryn", ["--version"], { encoding: "utf8" }), `Tessaryn ${version}\n`);
    assert.ok(existsSync("/usr/share/applications/org.tessaryn.Tessaryn.desktop"));
  } finally {
    execFileSync("apt-get", ["remove", "-y", "-qq", "tessaryn"], { env, stdio: "pipe" });
  }
  for (const gone of ["/usr/bin/tessaryn", "/usr/bin/tessaryn-kv", "/usr/share/applications/org.tessaryn.Tessaryn.desktop", "/usr/share/metainfo/org.tessaryn.Tessaryn.metainfo.xml"])
    assert.equal(existsSync(gone), false, gone);
  assert.equal(readFileSync(workspaceFile, "utf8"), "the author's workspace");
});
