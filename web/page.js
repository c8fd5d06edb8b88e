// The page: a terminal (xterm.js), its console input (console.js), and
// primi run in a worker (worker.js) as the console's program. Everything
// is fetched once, as the page loads; a new run takes nothing more.

import { Terminal } from "./xterm.js";
import { FitAddon } from "./addon-fit.js";
import { ConsoleInput, LINE, RAW, SIGNALS } from "./console.js";

const main = document.querySelector("main");
const status = document.getElementById("stato");
const statusText = document.getElementById("stato-testo");
const again = document.getElementById("ricomincia");
const copy = document.getElementById("copia");
const box = document.getElementById("terminale");

// What the terminal says to assistive technology, in the page's language.
Terminal.strings.promptLabel = "Input del terminale di primi";
Terminal.strings.tooMuchOutput =
  "Troppo testo da leggere ad alta voce: spostati tra le righe per leggerle";

const terminal = new Terminal({
  screenReaderMode: true,
  // The program ends its lines with \n alone, as a terminal's output
  // processing (ONLCR) takes them.
  convertEol: true,
  cursorBlink: true,
  fontSize: 16,
  scrollback: 100000,
});
const fit = new FitAddon();
terminal.loadAddon(fit);
terminal.open(box);
// A phone's keyboard labels its Enter key for what it does here: it sends
// the reply.
terminal.textarea.setAttribute("enterkeyhint", "send");
// The terminal fills the window, in as many columns as fit.
function fill() {
  fit.fit();
  main.dataset.columns = String(terminal.cols);
}
fill();
// Refitted whenever its box changes, not only the window: the status line
// that takes room at the end, an on-screen keyboard, zoom, rotation.
new ResizeObserver(fill).observe(box);
terminal.focus();

// The clipboard's keys as Windows Terminal has them, but on a Mac, whose
// Cmd+V and Cmd+C already paste and copy: Ctrl+V pastes, and Ctrl+C copies
// the rows selected, then clears the selection; without one Ctrl+C is the
// terminal's own, ^C. xterm.js leaves such a key to the browser, whose own
// paste and copy then run.
//
// Shift+Tab is the keyboard's way out of the terminal, whose Tab is a key
// for primi: the page leaves it to the browser, which moves the focus back
// to the page's links, and the terminal sends nothing for it.
const mac = /^(Mac|iPhone|iPad)/.test(navigator.platform);
terminal.attachCustomKeyEventHandler((event) => {
  const heldAlone = (modifier) =>
    ["ctrlKey", "altKey", "metaKey", "shiftKey"].every((key) => event[key] === (key === modifier));
  if (event.code === "Tab" && heldAlone("shiftKey")) {
    return false;
  }
  if (mac || event.type !== "keydown" || !heldAlone("ctrlKey")) {
    return true;
  }
  return !(event.code === "KeyV" || (event.code === "KeyC" && terminal.hasSelection()));
});
box.addEventListener("copy", () => setTimeout(() => terminal.clearSelection(), 0));

// In its screen reader's mode xterm.js sends a key's bytes and then leaves
// the key to the browser too, so that the text area that a screen reader
// follows changes with the typing. A function key's own action there is the
// browser's, not an edit: F5 would reload the page, F1 open a help page, F7
// ask about caret browsing, F6 take the focus away. Such a key is primi's.
terminal.onKey(({ domEvent }) => {
  if (/^F[0-9]+$/.test(domEvent.key)) {
    domEvent.preventDefault();
  }
});

// A swipe scrolls the terminal's rows, as a phone's user expects: xterm.js
// 6 scrolls on touch no more. A row for each row's height the finger moves.
let touchY = null;
box.addEventListener(
  "touchstart",
  (event) => {
    touchY = event.touches[0].clientY;
  },
  { passive: true },
);
box.addEventListener(
  "touchmove",
  (event) => {
    if (touchY === null) {
      return;
    }
    const rowHeight = box.clientHeight / terminal.rows;
    const rows = Math.trunc((touchY - event.touches[0].clientY) / rowHeight);
    if (rows !== 0) {
      terminal.scrollLines(rows);
      touchY -= rows * rowHeight;
    }
    // The rows move, not the page.
    event.preventDefault();
  },
  { passive: false },
);
box.addEventListener("touchend", () => {
  touchY = null;
});

let worker = null;
// The program's read that waits for the console, if any: at most max
// bytes, answered with nothing once timeout milliseconds have passed.
let pending = null;

const input = new ConsoleInput(
  (text) => terminal.write(text),
  (signalStatus) => ended(signalStatus),
);

// The state that the page shows its tests, on <main>: reading (a read of
// line input that waits for no time, as for the reply), key-wait (the same
// in raw mode) and ended, each once the terminal has drawn all that came
// before it (its rows are drawn at the frame after the text is read); and
// running at once, as the program is given input. Beside it: the console's
// mode, the terminal's columns, the status that the program ended with and
// the bytes received (below).
let shown = 0;
function show(state) {
  const mode = String(input.mode);
  const mine = ++shown;
  const apply = () => {
    if (mine === shown) {
      main.dataset.state = state;
      main.dataset.mode = mode;
    }
  };
  if (state === "running") {
    apply();
  } else {
    terminal.write("", () => requestAnimationFrame(apply));
  }
}

// What the program wrote, for the button that copies the list: the numbers
// listed, one a line, as a spreadsheet or a document takes them.
const outputDecoder = new TextDecoder();
let output = "";
copy.addEventListener("click", () => {
  const listed = output.split("\n").filter((line) => /^[0-9]+$/.test(line));
  navigator.clipboard.writeText(listed.map((number) => number + "\n").join(""));
});

// How long the listing took: from the program's read of its reply to its
// asking for the key, in milliseconds, shown once it ends.
let listingStart = null;
let listingTook = null;

function answer() {
  if (pending === null || !input.readable()) {
    return;
  }
  if (listingStart === null && input.mode === LINE) {
    listingStart = performance.now();
  }
  clearTimeout(pending.timer);
  const bytes = input.take(pending.max);
  pending = null;
  worker.postMessage({ answer: bytes });
  show("running");
}

function read({ max, timeout }) {
  pending = { max, timer: null };
  if (timeout >= 0) {
    pending.timer = setTimeout(() => {
      pending = null;
      worker.postMessage({ answer: new Uint8Array() });
    }, timeout);
  }
  answer();
  if (pending !== null && timeout < 0) {
    show(input.mode === RAW ? "key-wait" : "reading");
  }
}

// The end, said in words, with the status that a shell would report, and
// how long the listing took where it ran to the end.
function endInWords(exitStatus) {
  const signal = [...SIGNALS.values()].find((each) => each.status === exitStatus);
  const how = signal
    ? `Il programma è stato interrotto con ${signal.key}`
    : "Il programma è terminato";
  let words = `${how} (stato di uscita ${exitStatus}).`;
  if (listingTook !== null) {
    const seconds = (listingTook / 1000).toLocaleString("it-IT", { maximumFractionDigits: 2 });
    words += ` L'elenco ha richiesto ${seconds} s.`;
  }
  return words;
}

function ended(exitStatus) {
  if (worker === null) {
    return;
  }
  worker.terminate();
  worker = null;
  if (pending !== null) {
    clearTimeout(pending.timer);
    pending = null;
  }
  terminal.write("", () => {
    statusText.textContent = endInWords(exitStatus);
    status.hidden = false;
    main.dataset.status = String(exitStatus);
    // The keyboard's way out of the ended terminal, which keeps every key:
    // Enter or Space on Ricomincia starts again, Tab goes on in the page.
    again.focus();
  });
  show("ended");
}

// What the terminal has handed the console since the page loaded, in
// bytes, on <main>: the tests' proof that what they sent arrived.
const encoder = new TextEncoder();
let received = 0;
terminal.onData((data) => {
  received += encoder.encode(data).length;
  main.dataset.received = String(received);
  if (worker === null) {
    return;
  }
  input.type(data);
  answer();
});

// Whatever type a server gives the files: compileStreaming would take only
// application/wasm, and a worker only JavaScript's.
const program = fetch("primi.wasm")
  .then((response) => response.arrayBuffer())
  .then((bytes) => WebAssembly.compile(bytes));
const workerSource = fetch("worker.js")
  .then((response) => response.text())
  .then((text) => URL.createObjectURL(new Blob([text], { type: "text/javascript" })));

async function start() {
  main.dataset.state = "starting";
  const [module, source] = await Promise.all([program, workerSource]);
  status.hidden = true;
  terminal.reset();
  input.reset();
  listingStart = null;
  listingTook = null;
  output = "";
  worker = new Worker(source);
  worker.onmessage = ({ data }) => {
    if (data.write) {
      terminal.write(data.write);
      output += outputDecoder.decode(data.write, { stream: true });
    } else if (data.read) {
      read(data.read);
    } else if ("mode" in data) {
      if (data.mode !== LINE && listingStart !== null && listingTook === null) {
        listingTook = performance.now() - listingStart;
      }
      input.setMode(data.mode);
      show("running");
    } else if ("exit" in data) {
      ended(data.exit);
    }
  };
  worker.onerror = (error) => {
    terminal.write(`\r\n${error.message}\r\n`);
    ended(1);
  };
  show("running");
  delete main.dataset.status;
  worker.postMessage({ module });
  terminal.focus();
}

again.addEventListener("click", start);
start();
