// Starts the real app under WebKit's WebDriver, each time in fresh data,
// config, home and downloads folders, and gives tests a few helpers.
import { PREFIX, oldProjectKey } from "../../ui/platform/keys.js";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, afterEach } from "node:test";
import { WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";

const ROOT = resolve(import.meta.dirname, "../..");
const BUILD = process.env.TESSARYN_BUILD || "build";
export const BINARY = process.env.TESSARYN_BINARY || join(ROOT, BUILD, "host/tessaryn");
export const KV_TOOL = process.env.TESSARYN_KV || join(ROOT, BUILD, "store/tessaryn-kv");
export const ARTIFACTS = join(ROOT, "tests/artifacts");

// Every deadline of a wait is this many times longer on a loaded machine
// (TESSARYN_TEST_SLOWDOWN=3); never shorter than as written.
export const SLOWDOWN = Math.max(1, Number(process.env.TESSARYN_TEST_SLOWDOWN) || 1);
export const scaled = (ms) => Math.round(ms * SLOWDOWN);

// The driver's own waits (an alert, a condition) scale the same way.
const driverWait = WebDriver.prototype.wait;
WebDriver.prototype.wait = function (condition, timeout, ...rest) {
  return driverWait.call(this, condition, timeout === undefined ? timeout : scaled(timeout), ...rest);
};

function freePort() {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}

async function waitForDriver(port, child) {
  for (let i = 0; i < scaled(100); i++) {
    if (child.exitCode !== null) throw new Error("WebKitWebDriver exited");
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

// A driver command that never answers fails its test with its name, instead
// of holding the file until the runner's limit for the whole file.
const COMMAND_LIMIT_MS = 120000;
function boundedExecutor(executor) {
  const execute = executor.execute.bind(executor);
  executor.execute = async (command) => {
    let timer;
    const limit = new Promise((_, fail) => {
      timer = setTimeout(
        () => fail(new Error(`the driver did not answer "${command.getName()}" within ${scaled(COMMAND_LIMIT_MS) / 1000} s`)),
        scaled(COMMAND_LIMIT_MS),
      );
    });
    try {
      return await Promise.race([execute(command), limit]);
    } finally {
      clearTimeout(timer);
    }
  };
  return executor;
}

// Folders for one author's machine. `urls` collects what reached the
// desktop's default handler for web, mail and phone links.
export function makeProfile() {
  const root = mkdtempSync(join(tmpdir(), "tessaryn-e2e-"));
  const p = {
    root,
    data: join(root, "data"),
    config: join(root, "config"),
    home: join(root, "home"),
    downloads: join(root, "home", "Téléchargements"),
    urlLog: join(root, "opened-urls.txt"),
  };
  for (const d of [p.data, p.config, p.home, join(p.data, "applications")]) mkdirSync(d, { recursive: true });
  writeFileSync(join(p.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${p.downloads}"\n`);
  // A stand-in default handler: records the URL instead of starting a browser.
  const recorder = join(root, "record-url.sh");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${p.urlLog}'\n`, { mode: 0o755 });
  const schemes = ["http", "https", "mailto", "tel"].map((s) => `x-scheme-handler/${s}`);
  writeFileSync(
    join(p.data, "applications", "tessaryn-test-opener.desktop"),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\nMimeType=${schemes.join(";")};\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(p.config, "mimeapps.list"),
    "[Default Applications]\n" + schemes.map((s) => `${s}=tessaryn-test-opener.desktop`).join("\n") + "\n",
  );
  return p;
}

function parsedOrNull(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

export const dbPath = (profile) => join(profile.data, "tessaryn", "workspace.db");

// Writes values into the workspace before the app starts.
// A project given under the older layout's key is stored as its cards, as
// the app stores it, unless `asOlder` keeps it as an older version left it.
export function seedStore(profile, values, { asOlder = false } = {}) {
  mkdirSync(join(profile.data, "tessaryn"), { recursive: true });
  for (const [key, value] of Object.entries(values)) {
    const project = !asOlder && key.startsWith(PREFIX.project) && Array.isArray(parsedOrNull(value));
    const args = project ? ["put-project", key.slice(PREFIX.project.length)] : ["set", key];
    const r = spawnSync(KV_TOOL, [dbPath(profile), ...args], { input: value });
    if (r.status !== 0) throw new Error(`seeding ${key}: ${r.stderr}`);
  }
}

// Everything committed to the workspace, as an object.
export function readStore(profile) {
  if (!existsSync(dbPath(profile))) return {};
  const r = spawnSync(KV_TOOL, [dbPath(profile), "dump"], { encoding: "utf8", maxBuffer: 1 << 30 });
  if (r.status !== 0) throw new Error(`reading the store: ${r.stderr}`);
  const values = JSON.parse(r.stdout);
  // Each project stored as its cards is also given whole, as a project file
  // holds it, under the key an older version stored it at.
  for (const key of Object.keys(values)) {
    if (!key.startsWith(PREFIX.order)) continue;
    const file = key.slice(PREFIX.order.length);
    values[oldProjectKey(file)] = storedProject(profile, file);
  }
  return values;
}

// One project as the store holds it, as a project file's JSON (null when none).
export function storedProject(profile, file) {
  const r = spawnSync(KV_TOOL, [dbPath(profile), "project", file], { encoding: "utf8", maxBuffer: 1 << 30 });
  if (r.status !== 0) return null;
  return r.stdout.replace(/\n$/, "");
}

export function openedUrls(profile) {
  return existsSync(profile.urlLog) ? readFileSync(profile.urlLog, "utf8").split("\n").filter(Boolean) : [];
}

export function downloads(profile) {
  return existsSync(profile.downloads) ? readdirSync(profile.downloads).sort() : [];
}

// The app process started by the driver (read from /proc: its parent is the driver).
export function childOf(parent) {
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === parent) return pid;
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

// Every process started under `root` (the web view's processes under the app).
export function descendantsOf(root) {
  const parents = new Map();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      parents.set(pid, Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const queue = [Number(root)];
  while (queue.length) {
    const parent = queue.shift();
    for (const [pid, ppid] of parents)
      if (ppid === parent) {
        found.push(pid);
        queue.push(Number(pid));
      }
  }
  return found;
}

// Apps still running: a test that fails before quitting its app would leave
// the driver running, and its file would wait for it until its time ran out.
const live = new Set();
if (process.env.NODE_TEST_CONTEXT)
  after(async () => {
    for (const app of [...live]) await app.quit();
    throwListenerFaults();
  });

// A page listener that threw during a test fails that test: the page keeps
// such failures and the harness takes them after each test (and at quit;
// those of an app ended after the last test fail the file).
const listenerFaults = [];
function throwListenerFaults() {
  const found = listenerFaults.splice(0, listenerFaults.length);
  if (found.length)
    throw new Error("a page listener failed:\n" + found.map((f) => `${f.event}: ${f.message}`).join("\n"));
}
if (process.env.NODE_TEST_CONTEXT)
  afterEach(async () => {
    for (const app of [...live]) await app.collectListenerFaults();
    throwListenerFaults();
  });

export class App {
  constructor(profile, options = {}) {
    this.profile = profile;
    this.options = options;
    this.driver = null;
    this.child = null;
  }

  env() {
    const p = this.profile;
    const lang = this.options.lang || "fr_FR.UTF-8";
    return {
      PATH: process.env.PATH,
      DISPLAY: process.env.DISPLAY,
      ...(process.env.XAUTHORITY ? { XAUTHORITY: process.env.XAUTHORITY } : {}),
      HOME: p.home,
      XDG_DATA_HOME: p.data,
      XDG_CONFIG_HOME: p.config,
      XDG_CACHE_HOME: join(p.root, "cache"),
      XDG_RUNTIME_DIR: p.root,
      LANG: lang,
      LC_ALL: lang,
      LANGUAGE: "",
      NO_AT_BRIDGE: "1",
      GDK_BACKEND: "x11",
      WEBKIT_DISABLE_COMPOSITING_MODE: "1",
      ...this.options.env,
    };
  }

  async start() {
    live.add(this);
    const port = await freePort();
    this.log = join(this.profile.root, `app-${Date.now()}.log`);
    this.child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env: this.env(),
      stdio: ["ignore", "pipe", "pipe"],
    });
    const chunks = [];
    this.child.stdout.on("data", (d) => chunks.push(d));
    this.child.stderr.on("data", (d) => chunks.push(d));
    this.child.on("exit", () => writeFileSync(this.log, Buffer.concat(chunks)));
    this.output = () => Buffer.concat(chunks).toString();
    await waitForDriver(port, this.child);
    const executor = boundedExecutor(new Executor(new HttpClient(`http://127.0.0.1:${port}`)));
    // An app that cannot start never connects: fail instead of waiting for ever.
    let timer;
    const gaveUp = new Promise((_, fail) => {
      timer = setTimeout(() => fail(new Error("the app did not start:\n" + this.output())), scaled(30000));
    });
    try {
      this.driver = await Promise.race([
        WebDriver.createSession(executor, {
          "webkitgtk:browserOptions": { binary: this.options.binary || BINARY, args: ["--automation"] },
          // A box the page shows stays until the test answers it: by default
          // the next command would dismiss it unread.
          unhandledPromptBehavior: "ignore",
        }),
        gaveUp,
      ]);
    } catch (e) {
      this.child.kill("SIGKILL");
      throw e;
    } finally {
      clearTimeout(timer);
    }
    if (this.options.width)
      await this.setSize(this.options.width, this.options.height || 820).catch((e) => {
        if (e.name !== "UnexpectedAlertOpenError") throw e;
      });
    await this.waitReady();
    return this;
  }

  // Ready once start-up is done, or as soon as the page asks the author something.
  async waitReady() {
    await this.driver.wait(
      async () =>
        this.driver.executeScript("return document.documentElement.dataset.ready === '1'").catch((e) => {
          if (e.name === "UnexpectedAlertOpenError") return true; // left showing for the test
          throw e;
        }),
      15000,
      "the interface did not finish starting",
    );
  }

  async collectListenerFaults() {
    if (!this.driver) return;
    let stalled;
    const found = await Promise.race([
      this.exec("return globalThis.tessaryn?.takeListenerFaults?.() ?? []").catch(() => []),
      new Promise((r) => (stalled = setTimeout(() => r([]), 5000))),
    ]);
    clearTimeout(stalled);
    listenerFaults.push(...(Array.isArray(found) ? found : []));
  }

  // Inner size of the window: the page's own viewport.
  async setSize(width, height) {
    await this.driver.manage().window().setRect({ width, height });
    const inner = await this.driver.executeScript("return [innerWidth, innerHeight]");
    const [dx, dy] = [width - inner[0], height - inner[1]];
    if (dx || dy) await this.driver.manage().window().setRect({ width: width + dx, height: height + dy });
  }

  exec(script, ...args) {
    return this.driver.executeScript(script, ...args);
  }

  // Closes the window the way an author does and waits for the process to end.
  async quit() {
    live.delete(this);
    if (!this.driver) return;
    await this.collectListenerFaults();
    this.appPid = childOf(this.child.pid);
    // The web view's own processes may still write in the profile after the app has gone.
    const family = this.appPid ? [this.appPid, ...descendantsOf(this.appPid)] : [];
    try {
      // A driver that no longer answers must not hold the test run: the
      // process checks below end the app either way.
      // The timer goes however the quit ends: left running, it would hold
      // the test file's process for its whole length.
      let stalled;
      try {
        await Promise.race([this.driver.quit(), new Promise((r) => (stalled = setTimeout(r, scaled(20000))))]);
      } finally {
        clearTimeout(stalled);
      }
    } catch {
      // the session may already be gone
    }
    this.driver = null;
    // The app finishes its last writes on its own; the folders are not touched before it is gone.
    const running = (pid) => {
      try {
        return !/^\S+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
      } catch {
        return false;
      }
    };
    for (let i = 0; family.some(running) && i < scaled(100); i++) await new Promise((r) => setTimeout(r, 100));
    for (const pid of family.filter(running)) process.kill(Number(pid), "SIGKILL");
    if (this.child && this.child.exitCode === null && this.child.signalCode === null) {
      // The driver sometimes outlives SIGTERM: it is killed after a grace period.
      const exited = new Promise((r) => this.child.once("exit", r));
      this.child.kill("SIGTERM");
      const grace = setTimeout(() => this.child.kill("SIGKILL"), scaled(5000));
      await exited;
      clearTimeout(grace);
    }
  }

  async restart() {
    await this.quit();
    return this.start();
  }

  async screenshot(name) {
    mkdirSync(ARTIFACTS, { recursive: true });
    // The driver takes the picture at the window's next repaint, which a page
    // that holds still never gives: an invisible outline flickers meanwhile.
    const nudge = "const s = document.documentElement.style; s.outline = s.outline ? '' : '1px solid transparent'";
    const timer = await this.exec(`return setInterval(() => { ${nudge} }, 50)`).catch(() => null);
    let png;
    try {
      png = await this.driver.takeScreenshot();
    } finally {
      if (timer !== null) await this.exec("clearInterval(arguments[0])", timer).catch(() => {});
    }
    const file = join(ARTIFACTS, name + ".png");
    writeFileSync(file, Buffer.from(png, "base64"));
    return file;
  }
}

// Starts the app on a fresh profile (optionally seeded). Call app.quit() when done.
export async function launch({ store, asOlder = false, ...options } = {}) {
  const profile = options.profile || makeProfile();
  if (store) seedStore(profile, store, { asOlder });
  const app = new App(profile, options);
  await app.start();
  return app;
}

export function cleanup(profile) {
  rmSync(profile.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

// Ends the app as a session's end does, with SIGTERM (the driver's own ending
// may cut the closing short), waits until it is gone, then lets the driver go.
export async function endAsSession(app, timeout = 15000) {
  const pid = Number(childOf(app.child.pid));
  process.kill(pid, "SIGTERM");
  const gone = () => {
    try {
      return readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z");
    } catch {
      return true; // ended between two looks
    }
  };
  await until(gone, "the app did not end", timeout);
  await app.quit();
}

// One bridge operation sent from the page as the page sends it; resolves with the host's reply.
export const callHost = (app, op, fields = {}) =>
  app.exec(
    "return window.webkit.messageHandlers.tessaryn.postMessage(JSON.stringify({ ...arguments[1], op: arguments[0] })).then(JSON.parse)",
    op,
    fields,
  );

// Polls until fn() is truthy (a page state that follows an asynchronous commit).
export async function until(fn, message = "condition not reached", timeout = 5000) {
  const end = Date.now() + scaled(timeout);
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(message);
    await new Promise((r) => setTimeout(r, 50));
  }
}
