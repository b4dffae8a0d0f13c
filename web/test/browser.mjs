// Headless Chromium driven over the DevTools protocol: WebGL 2 through SwiftShader, a fresh
// profile, nothing fetched from the network by the browser itself.
import { spawn } from "node:child_process";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Connection {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    socket.addEventListener("message", (event) => {
      const message = JSON.parse(event.data);
      if (message.id && this.waiting.has(message.id)) {
        const { resolve, reject, method } = this.waiting.get(message.id);
        this.waiting.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    });
  }
  static open(url) {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(url);
      socket.addEventListener("open", () => resolve(new Connection(socket)));
      socket.addEventListener("error", () => reject(new Error(`cannot reach the browser at ${url}`)));
    });
  }
  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
  }
  close() {
    this.socket.close();
  }
}

class Page {
  constructor(connection, sessionId) {
    this.connection = connection;
    this.sessionId = sessionId;
    this.errors = [];
    this.lines = [];
    connection.listeners.push((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === "Runtime.exceptionThrown") {
        const d = message.params.exceptionDetails;
        this.errors.push((d.exception && d.exception.description) || d.text);
      } else if (message.method === "Runtime.consoleAPICalled") {
        const text = message.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || "")).join(" ");
        this.lines.push(`${message.params.type}: ${text}`);
      } else if (message.method === "Log.entryAdded") {
        this.lines.push(`${message.params.entry.level}: ${message.params.entry.text}`);
      }
    });
  }
  send(method, params) {
    return this.connection.send(method, params, this.sessionId);
  }
  exceptions() {
    return this.errors.slice();
  }
  consoleLines() {
    return this.lines.slice();
  }
  // Runs script in every document from the next one on, before the page's own scripts.
  async addScript(script) {
    await this.send("Page.addScriptToEvaluateOnNewDocument", { source: script });
  }
  async navigate(url) {
    await this.send("Page.navigate", { url });
  }
  async evaluate(expression) {
    const result = await this.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) throw new Error(`evaluate ${expression}: ${result.exceptionDetails.text}`);
    return result.result.value;
  }
  // Polls a page expression until it is true; false after timeoutMs.
  async waitFor(expression, timeoutMs) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      try {
        if (await this.evaluate(`(() => { try { return !!(${expression}); } catch (e) { return false; } })()`)) return true;
      } catch {
        // the page is between documents
      }
      await sleep(200);
    }
    return false;
  }
  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }
  touch(type, points) {
    return this.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  }
  async tap(x, y) {
    await this.touch("touchStart", [{ x, y }]);
    await sleep(80);
    await this.touch("touchEnd", []);
  }
  async drag(x0, y0, x1, y1, ms) {
    const steps = Math.max(2, Math.round(ms / 33));
    await this.touch("touchStart", [{ x: x0, y: y0 }]);
    for (let i = 1; i <= steps; i++) {
      await sleep(ms / steps);
      await this.touch("touchMove", [{ x: x0 + ((x1 - x0) * i) / steps, y: y0 + ((y1 - y0) * i) / steps }]);
    }
    await this.touch("touchEnd", []);
  }
  // The page as the browser sees it when the player switches away, and back.
  async hide() {
    await this.evaluate(`(() => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
      Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
      document.dispatchEvent(new Event("visibilitychange"));
      window.dispatchEvent(new Event("pagehide"));
    })()`);
  }
  async show() {
    await this.evaluate(`(() => {
      delete document.visibilityState;
      delete document.hidden;
      document.dispatchEvent(new Event("visibilitychange"));
    })()`);
  }
}

export class Browser {
  static async launch(profileDir) {
    const args = [
      "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
      "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
      "--no-default-browser-check", `--user-data-dir=${profileDir}`, "--remote-debugging-port=0", "about:blank",
    ];
    // Chromium refuses its sandbox to root (CI and containers run as root).
    if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
    const child = spawn("chromium", args, { stdio: ["ignore", "ignore", "pipe"] });
    const endpoint = await new Promise((resolve, reject) => {
      let text = "";
      const timer = setTimeout(() => reject(new Error(`chromium did not start:\n${text}`)), 60000);
      child.stderr.on("data", (chunk) => {
        text += chunk;
        const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
        if (m) {
          clearTimeout(timer);
          resolve(m[1]);
        }
      });
      child.on("error", (e) => reject(new Error(`chromium cannot be started: ${e.message}`)));
      child.on("exit", (code) => reject(new Error(`chromium exited (${code}):\n${text}`)));
    });
    child.stderr.resume();
    return new Browser(child, await Connection.open(endpoint));
  }
  constructor(child, connection) {
    this.child = child;
    this.connection = connection;
  }
  // A phone-sized tab with touch.
  async newPage({ width, height, deviceScaleFactor }) {
    const { targetId } = await this.connection.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.connection.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this.connection, sessionId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    await page.send("Log.enable");
    await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor, mobile: true });
    await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    return page;
  }
  async close() {
    try {
      await this.connection.send("Browser.close");
    } catch {
      // already gone
    }
    this.connection.close();
    await Promise.race([new Promise((r) => this.child.once("exit", r)), sleep(5000)]);
    if (this.child.exitCode === null) this.child.kill("SIGKILL");
  }
}
