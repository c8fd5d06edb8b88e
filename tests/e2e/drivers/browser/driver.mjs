// The browser tier's hands on a browser: one command a line on standard
// input, as JSON, and one answer a line on standard output, {"ok": ...} or
// {"error": "..."}. drivers/browser_page.py writes the commands.
//
//   node driver.mjs chromium|firefox|webkit PROGRAM
//
// Chromium is driven over DevTools: every key through Input.dispatchKeyEvent,
// as the browser sends a real key's events, and on-screen keyboards' text
// as a composition, then its commit (Input.imeSetComposition,
// Input.insertText). Firefox over WebDriver BiDi, whose key actions the
// browser turns into a real key's events too; WebKit, WebKitGTK's
// MiniBrowser, over W3C WebDriver (webdriver.mjs), whose key actions are
// the same. A paste is the paste event that the browser hands the page, in
// each.

import puppeteer, { KnownDevices } from "puppeteer-core";
import readline from "node:readline";
import { launchWebKit } from "./webdriver.mjs";

const [browserName, program] = process.argv.slice(2);
const firefox = browserName === "firefox";
const webkit = browserName === "webkit";
// How long WebKitWebDriver may take to start.
const START_TIMEOUT = 60000;

// The modifiers' bits in Input.dispatchKeyEvent, and their own keys.
const MODIFIERS = {
  Alt: { bit: 1, code: "AltLeft", keyCode: 0x12 },
  Control: { bit: 2, code: "ControlLeft", keyCode: 0x11 },
  Meta: { bit: 4, code: "MetaLeft", keyCode: 0x5b },
  Shift: { bit: 8, code: "ShiftLeft", keyCode: 0x10 },
};

let browser = null;
let page = null;
let session = null;
// Every address that the page asked for since it was opened.
let requests = [];
// Whether the page is open as on a phone, whose taps are touches.
let touch = false;

async function launch() {
  if (webkit) {
    browser = await launchWebKit(program, START_TIMEOUT);
    return;
  }
  if (firefox) {
    browser = await puppeteer.launch({ browser: "firefox", executablePath: program, headless: true });
    return;
  }
  browser = await puppeteer.launch({
    executablePath: program,
    headless: true,
    // Without the background services Chromium would reach for Google's
    // hosts; the sandbox cannot run as root, and a user's tests never are.
    args: [
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
    ],
  });
}

// The keys whose codes puppeteer knows no WebDriver key for: the keypad's
// Enter, WebDriver's own, and its 5 without Num Lock, the key Clear.
const WEBDRIVER_KEYS = { NumpadEnter: "\uE007", Numpad5: "Clear" };

// A key's events, as a real key's press sends them: key is keys.txt's
// browser column, "Control+KeyC|c", and keyCode the virtual-key code of its
// record, which DevTools' Input.dispatchKeyEvent takes and WebDriver's key
// actions have no place for.
async function pressKey(key, keyCode) {
  const bar = key.indexOf("|");
  const held = key.slice(0, bar).split("+");
  const code = held.pop();
  const value = key.slice(bar + 1);
  if (firefox || webkit) {
    // WebDriver's keys: a character by itself, any other by its code, but
    // where puppeteer names no WebDriver key for the code.
    for (const name of held) {
      await page.keyboard.down(name);
    }
    await page.keyboard.press([...value].length === 1 ? value : (WEBDRIVER_KEYS[code] ?? code));
    for (const name of held.reverse()) {
      await page.keyboard.up(name);
    }
    return;
  }
  let modifiers = 0;
  const send = (params) => session.send("Input.dispatchKeyEvent", { modifiers, ...params });
  for (const name of held) {
    const modifier = MODIFIERS[name];
    modifiers |= modifier.bit;
    await send({
      type: "rawKeyDown",
      key: name,
      code: modifier.code,
      windowsVirtualKeyCode: modifier.keyCode,
    });
  }
  // A key that types a character carries its text, as the browser gives
  // it with the key event; Ctrl or Alt with it types none.
  const typing =
    value.length === 1 && !(modifiers & (MODIFIERS.Control.bit | MODIFIERS.Alt.bit));
  const text = typing ? value : value === "Enter" ? "\r" : "";
  // Where on the keyboard: the keypad, the right-hand modifiers, or else.
  const right = /^(Shift|Control|Alt|Meta)Right$/.test(code);
  const location = code.startsWith("Numpad") ? 3 : right ? 2 : 0;
  const event = { key: value, code, windowsVirtualKeyCode: keyCode, location };
  await send({ type: text ? "keyDown" : "rawKeyDown", text, unmodifiedText: text, ...event });
  await send({ type: "keyUp", ...event });
  for (const name of held.reverse()) {
    const modifier = MODIFIERS[name];
    modifiers &= ~modifier.bit;
    await send({
      type: "keyUp",
      key: name,
      code: modifier.code,
      windowsVirtualKeyCode: modifier.keyCode,
    });
  }
}

// Types text as a keyboard does (the command type).
async function typeText(text) {
  for (const [index, part] of text.split("\t").entries()) {
    if (index > 0) {
      await page.keyboard.press("Tab");
    }
    await page.keyboard.type(part);
  }
}

// The bytes that the terminal has handed the page's console since the page
// loaded, as web/page.js counts them on <main>.
function received() {
  return page.evaluate(() => Number(document.querySelector("main").dataset.received ?? 0));
}

// Sends with send(), then proves that the page's console got as many bytes
// more as the terminal makes of what was sent, waiting for them for at
// most timeout milliseconds; for none, once the page's own events of the
// sending have run. Where it got another count, the input was not
// delivered as sent: a fault of the driver or the browser, never of the
// program, and the error says so, naming the browser.
async function delivering({ bytes, timeout }, send) {
  if (!Number.isInteger(bytes) || !Number.isInteger(timeout)) {
    throw new Error("the driver was not told how many bytes the page must get, and how soon");
  }
  const before = await received();
  await send();
  if (bytes > 0) {
    await page
      .waitForFunction(
        (least) => Number(document.querySelector("main").dataset.received ?? 0) >= least,
        { timeout, polling: "mutation" },
        before + bytes,
      )
      .catch(() => {});
  } else {
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  }
  const got = (await received()) - before;
  if (got !== bytes) {
    throw new Error(
      `${await browser.version()} handed the page's console ${got} bytes where the driver ` +
        `sent ${bytes}: the input was not delivered as sent`,
    );
  }
  return null;
}

const commands = {
  // Opens the page afresh at url, as a desktop's window or as a phone.
  async open({ url, phone }) {
    if (browser === null) {
      await launch();
    }
    if (page !== null) {
      await page.close();
    }
    page = await browser.newPage();
    touch = phone;
    if (phone) {
      await page.emulate(KnownDevices["Pixel 5"]);
    } else {
      await page.setViewport({ width: 1024, height: 768 });
    }
    requests = [];
    if (!webkit) {
      page.on("request", (request) => requests.push(request.url()));
    }
    session = firefox || webkit ? null : await page.createCDPSession();
    if (session !== null) {
      // The clipboard, as a person's browser gives it to a page they use.
      await browser
        .defaultBrowserContext()
        .overridePermissions(new URL(url).origin, ["clipboard-read", "clipboard-sanitized-write"]);
    }
    await page.goto(url);
    // Whether each key's default action was left to the browser, as the
    // page's own listeners leave it: the window hears a key last.
    await page.evaluate(() => {
      window.keyDefaults = [];
      addEventListener("keydown", (event) => keyDefaults.push([event.key, !event.defaultPrevented]));
    });
    if (session !== null) {
      // An empty clipboard for every test: Ctrl+V pastes what is on it.
      await page.evaluate(() => navigator.clipboard.writeText(""));
    }
    return null;
  },

  // The page's state, as <main> shows it, and the screen's lines.
  async look() {
    return page.evaluate(() => {
      const rows = [...document.querySelectorAll(".xterm-rows > div")];
      return {
        ...document.querySelector("main").dataset,
        status_shown: document.getElementById("stato").hidden
          ? null
          : document.getElementById("stato-testo").textContent,
        screen: rows.map((row) => row.textContent.replaceAll("\u00a0", " ").trimEnd()),
        focused: document.activeElement?.id || (document.activeElement?.className ?? ""),
      };
    });
  },

  // Waits until <main> shows one of states, for at most timeout milliseconds.
  async wait({ states, timeout }) {
    await page.waitForFunction(
      (wanted) => wanted.includes(document.querySelector("main")?.dataset.state),
      { timeout, polling: "mutation" },
      states,
    );
    return null;
  },

  // Waits until a line of the screen is a number above the one given, as
  // while primi lists past it, for at most timeout milliseconds, or until
  // <main> shows one of states instead.
  async wait_number({ above, states, timeout }) {
    await page.waitForFunction(
      (least, instead) =>
        instead.includes(document.querySelector("main")?.dataset.state) ||
        [...document.querySelectorAll(".xterm-rows > div")].some(
          (row) => /^[0-9]+$/.test(row.textContent.trim()) && Number(row.textContent) > least,
        ),
      { timeout, polling: "raf" },
      above,
      states,
    );
    return null;
  },

  // Waits until a line of the screen holds text, for at most timeout
  // milliseconds (bench/run's end of a listing).
  async wait_text({ text, timeout }) {
    await page.waitForFunction(
      (wanted) =>
        [...document.querySelectorAll(".xterm-rows > div")].some((row) =>
          row.textContent.replaceAll("\u00a0", " ").includes(wanted),
        ),
      { timeout, polling: "raf" },
      text,
    );
    return null;
  },

  // Types text as a keyboard does: a key for each character, Enter for a
  // line end and Tab for a tab, which puppeteer would otherwise insert as
  // text, which xterm.js drops; then presses keys, [[key, keyCode], ...],
  // as press does, at once.
  async type({ text, keys = [], ...delivery }) {
    return delivering(delivery, async () => {
      await typeText(text);
      for (const [key, keyCode] of keys) {
        await pressKey(key, keyCode);
      }
    });
  },

  // Presses a key as keys.txt's browser column gives it, "Control+KeyC|c",
  // with the virtual-key code of its record.
  async press({ key, keyCode, ...delivery }) {
    return delivering(delivery, () => pressKey(key, keyCode));
  },

  // Pastes each piece after its pause in seconds, [[pause, text], ...]: the
  // paste event that the browser hands the focused terminal, with the text
  // on its clipboard data. The pauses are the page's own, timed where the
  // events happen. Where typed is given, it is typed first, and the paste
  // follows at once, as a person pastes after a reply.
  async paste({ typed = "", pieces, ...delivery }) {
    return delivering(delivery, async () => {
      await typeText(typed);
      await page.evaluate(async (pasted) => {
        for (const [pause, text] of pasted) {
          await new Promise((resolve) => setTimeout(resolve, pause * 1000));
          const data = new DataTransfer();
          data.setData("text/plain", text);
          // Firefox gives a paste event that a page makes empty clipboard
          // data, whatever it was made with: the event's own data is this.
          const paste = new ClipboardEvent("paste", { bubbles: true, cancelable: true });
          Object.defineProperty(paste, "clipboardData", { value: data });
          document.activeElement.dispatchEvent(paste);
        }
      }, pieces);
    });
  },

  // Types text as an on-screen keyboard does: composed, then committed,
  // unless commit is false.
  async compose({ text, commit = true, ...delivery }) {
    return delivering(delivery, async () => {
      for (let end = 1; end <= text.length; end++) {
        await session.send("Input.imeSetComposition", {
          text: text.slice(0, end),
          selectionStart: end,
          selectionEnd: end,
        });
      }
      if (commit) {
        await session.send("Input.insertText", { text });
        // xterm.js hands a committed text on in a task of its own, queued as
        // the commit's events end: one queued after it runs once it has.
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
      }
    });
  },

  // Taps an element, as a finger on a phone or a click on a desktop does.
  async tap({ selector }) {
    await (touch && !webkit ? page.tap(selector) : page.click(selector));
    return null;
  },

  // Swipes a finger down over an element by pixels, as a phone's user
  // scrolls back, in touch events of 10 pixels each (Chromium's touch
  // screen: the others' automation has none).
  async swipe({ selector, pixels }) {
    const { x, y } = await page.evaluate((wanted) => {
      const rect = document.querySelector(wanted).getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + 20 };
    }, selector);
    const touch = (type, at) =>
      session.send("Input.dispatchTouchEvent", {
        type,
        touchPoints: type === "touchEnd" ? [] : [{ x, y: at }],
      });
    await touch("touchStart", y);
    for (let moved = 10; moved <= pixels; moved += 10) {
      await touch("touchMove", y + moved);
    }
    await touch("touchEnd", y + pixels);
    return null;
  },

  // The text on the clipboard, which Chromium lets the page read, and
  // write where text is given (the others' automation grants no clipboard).
  async clipboard({ text = null } = {}) {
    if (text !== null) {
      await page.evaluate((given) => navigator.clipboard.writeText(given), text);
    }
    return page.evaluate(() => navigator.clipboard.readText());
  },

  // Selects the terminal's rows with the mouse, from its top left corner
  // down to its middle, as a person drags over them.
  async select() {
    const rect = await page.evaluate(() => {
      const { left, top, width, height } = document
        .querySelector(".xterm-screen")
        .getBoundingClientRect();
      return { left, top, width, height };
    });
    await page.mouse.move(rect.left + 2, rect.top + 2);
    await page.mouse.down();
    await page.mouse.move(rect.left + rect.width / 2, rect.top + rect.height / 2, { steps: 5 });
    await page.mouse.up();
    return null;
  },

  // Cuts the page off the network, as a school's laptop taken out of reach
  // of its Wi-Fi once the page has loaded.
  async offline() {
    await page.setOfflineMode(true);
    return null;
  },

  // Takes the focus from whatever has it, as a tap outside the terminal does.
  async blur() {
    await page.evaluate(() => document.activeElement?.blur());
    return null;
  },

  // What the page asked for since it was opened.
  async requests() {
    return webkit ? page.requests() : requests;
  },

  // The keys pressed since the page opened, each [key, whether the
  // browser may then do its own action for it].
  async key_defaults() {
    return page.evaluate(() => keyDefaults);
  },

  // The page's thread answers: a task of its own runs and comes back.
  async answers() {
    return page.evaluate(() => new Promise((resolve) => setTimeout(() => resolve(true), 0)));
  },

  // The page's layout: whether anything reaches past the window's width,
  // whether the terminal keeps the tree that screen readers read, the
  // page's language, its title, heading and English line, and the
  // terminal's text area: its label, its text's size and its Enter key's
  // hint; and whether the terminal's rows all lie within its box.
  async layout() {
    return page.evaluate(() => ({
      rows_in_sight:
        document.querySelector(".xterm-screen").getBoundingClientRect().bottom <=
        document.getElementById("terminale").getBoundingClientRect().bottom + 0.5,
      heading: document.querySelector("h1")?.textContent ?? null,
      header: document.querySelector("header").textContent,
      links: [...document.querySelectorAll("a")].map((link) => link.href),
      input_label: document.querySelector(".xterm-helper-textarea")?.getAttribute("aria-label"),
      input_font_px: parseFloat(
        getComputedStyle(document.querySelector(".xterm-helper-textarea")).fontSize,
      ),
      enter_key_hint: document.querySelector(".xterm-helper-textarea")?.getAttribute("enterkeyhint"),
      sideways: document.documentElement.scrollWidth > window.innerWidth,
      for_screen_readers: document.querySelector(".xterm-accessibility-tree") !== null,
      english: document.querySelector('[lang="en"]')?.textContent ?? null,
      lang: document.documentElement.lang,
      title: document.title,
    }));
  },

  async close() {
    if (browser !== null) {
      await browser.close();
      browser = null;
    }
    return null;
  },
};

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const { do: command, ...args } = JSON.parse(line);
  let answer;
  try {
    answer = { ok: await commands[command](args) };
  } catch (error) {
    answer = { error: String(error.message ?? error) };
  }
  process.stdout.write(JSON.stringify(answer) + "\n");
}
await commands.close();
