// WebKit for the browser driver: WebKitGTK's MiniBrowser through
// WebKitWebDriver, a W3C WebDriver server, spoken to over its HTTP
// protocol, as a browser and page with the few calls of puppeteer's that
// driver.mjs makes. WebDriver's key actions are turned by the browser into
// a real key's events. It has no network events, no network conditions
// and no touch screen or composition: browser_page.py's BROWSERS says so.

import { spawn } from "node:child_process";
import net from "node:net";

// WebDriver's keys by the names that driver.mjs presses: the code points
// of the W3C WebDriver's table of keys. A character stands for itself.
const KEYS = {
  Clear: "\uE005",
  Enter: "\uE006",
  NumpadEnter: "\uE007",
  Backspace: "\uE003",
  Tab: "\uE004",
  Shift: "\uE008",
  ShiftLeft: "\uE008",
  Control: "\uE009",
  ControlLeft: "\uE009",
  Alt: "\uE00A",
  AltLeft: "\uE00A",
  Pause: "\uE00B",
  Escape: "\uE00C",
  PageUp: "\uE00E",
  PageDown: "\uE00F",
  End: "\uE010",
  Home: "\uE011",
  ArrowLeft: "\uE012",
  ArrowUp: "\uE013",
  ArrowRight: "\uE014",
  ArrowDown: "\uE015",
  Insert: "\uE016",
  Delete: "\uE017",
  Meta: "\uE03D",
  ShiftRight: "\uE050",
  ControlRight: "\uE051",
  ...Object.fromEntries(
    Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, String.fromCharCode(0xe031 + i)]),
  ),
};

function webdriverKey(name) {
  if ([...name].length === 1) {
    return name;
  }
  if (!(name in KEYS)) {
    throw new Error(`WebDriver has no key for ${name}`);
  }
  return KEYS[name];
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The page's script, a function's text, called with args; WebDriver waits
// for the promise that it returns.
function script(fn) {
  return `return (${fn.toString()}).apply(null, arguments);`;
}

class Keyboard {
  constructor(page) {
    this.page = page;
  }

  async actions(actions) {
    await this.page.call("POST", "/actions", { actions: [{ type: "key", id: "keys", actions }] });
  }

  async down(name) {
    await this.actions([{ type: "keyDown", value: webdriverKey(name) }]);
  }

  async up(name) {
    await this.actions([{ type: "keyUp", value: webdriverKey(name) }]);
  }

  async press(name) {
    const value = webdriverKey(name);
    await this.actions([
      { type: "keyDown", value },
      { type: "keyUp", value },
    ]);
  }

  // Each character a key, a line end Enter.
  async type(text) {
    const values = [...text].map((character) => (character === "\n" ? KEYS.Enter : character));
    await this.actions(values.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]));
  }
}

class Page {
  constructor(browser) {
    this.browser = browser;
    this.keyboard = new Keyboard(this);
  }

  call(method, path, body) {
    return this.browser.call(method, `/session/${this.browser.session}${path}`, body);
  }

  async goto(url) {
    await this.call("POST", "/url", { url });
  }

  async setViewport({ width, height }) {
    await this.call("POST", "/window/rect", { width, height });
  }

  evaluate(fn, ...args) {
    return this.call("POST", "/execute/sync", { script: script(fn), args });
  }

  // Asks fn until it gives something true, every 20 ms, for at most
  // timeout milliseconds.
  async waitForFunction(fn, { timeout }, ...args) {
    const deadline = Date.now() + timeout;
    for (;;) {
      if (await this.evaluate(fn, ...args)) {
        return;
      }
      if (Date.now() > deadline) {
        throw new Error(`waiting failed: ${timeout} ms exceeded`);
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  async click(selector) {
    const found = await this.call("POST", "/element", { using: "css selector", value: selector });
    await this.call("POST", `/element/${Object.values(found)[0]}/click`, {});
  }

  // The page's own record of what it fetched since it loaded, as WebDriver
  // has no network events: the page's address and its resources'.
  requests() {
    return this.evaluate(() => [
      location.href,
      ...performance.getEntriesByType("resource").map((entry) => entry.name),
    ]);
  }

  async close() {}
}

// WebKitWebDriver on a free port of loopback, and a session of MiniBrowser,
// the program named, on the display that the environment names.
export async function launchWebKit(program, timeout) {
  const port = await freePort();
  const server = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore" });
  const base = `http://127.0.0.1:${port}`;
  const browser = {
    session: null,
    async call(method, path, body) {
      const response = await fetch(base + path, {
        method,
        headers: { "content-type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const { value } = await response.json();
      if (value?.error) {
        throw new Error(`${value.error}: ${value.message}`);
      }
      return value;
    },
    version: async () => `WebKitGTK MiniBrowser ${browser.browserVersion}`,
    newPage: async () => new Page(browser),
    async close() {
      await browser.call("DELETE", `/session/${browser.session}`).catch(() => {});
      server.kill();
    },
  };
  // The server takes a moment to listen: asked until it answers.
  const deadline = Date.now() + timeout;
  for (;;) {
    try {
      if ((await browser.call("GET", "/status")).ready) {
        break;
      }
    } catch {
      // Not listening yet.
    }
    if (Date.now() > deadline) {
      server.kill();
      throw new Error("WebKitWebDriver did not answer");
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const created = await browser.call("POST", "/session", {
    capabilities: {
      alwaysMatch: {
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": { binary: program, args: ["--automation"] },
      },
    },
  });
  browser.session = created.sessionId;
  browser.browserVersion = created.capabilities.browserVersion;
  return browser;
}
