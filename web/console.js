// The page's console input, kept as a POSIX terminal's line discipline
// keeps it: in line mode the console edits and echoes a line (Backspace,
// Ctrl+U), Enter ends it, Ctrl+D ends the input, and Ctrl+C or Ctrl+\ is a
// signal; in raw mode every key's bytes are read as they come. The modes'
// numbers are those of src/console_web.cpp.

export const LINE = 0;
export const QUIET = 1;
export const RAW = 2;

// What a signal key does to the program, by its byte: its echo, the status
// that a shell reports for the program it ended (128 and the signal's
// number), and the key as the page names it to the user.
export const SIGNALS = new Map([
  [0x03, { echo: "^C", status: 130, key: "Ctrl+C" }], // SIGINT
  [0x1c, { echo: "^\\", status: 131, key: "Ctrl+\\" }], // SIGQUIT
]);

const ERASE = new Set([0x7f, 0x08]);
const KILL = 0x15;
const END_OF_INPUT = 0x04;

const encoder = new TextEncoder();

// How a byte of the line shows, as a terminal with ECHOCTL shows it.
function shown(byte) {
  if (byte < 0x20 && byte !== 0x09) {
    return "^" + String.fromCharCode(byte + 0x40);
  }
  return null;
}

export class ConsoleInput {
  // echo(text) writes a string, or UTF-8 bytes, to the screen;
  // signal(status) ends the program.
  constructor(echo, signal) {
    this.echo = echo;
    this.signal = signal;
    this.reset();
  }

  // A console with nothing typed, for a new program.
  reset() {
    this.mode = LINE;
    // The line being edited, as bytes, each with the cells its echo took.
    this.line = [];
    // What a read can take: whole lines in line mode (an empty one is the
    // end of the input), bytes as they came in raw mode.
    this.ready = [];
  }

  setMode(mode) {
    if (mode === RAW) {
      // As TCSAFLUSH: the line not ended and what was not read are dropped.
      this.line = [];
      this.ready = [];
    } else if (this.mode === RAW) {
      // Bytes as raw mode read them are no lines for line input's reads.
      this.ready = [];
    }
    this.mode = mode;
  }

  // Whether a read would get something now.
  readable() {
    return this.ready.length > 0;
  }

  // Takes what a read gets, at most max bytes: in line mode from one line
  // only, whose rest stays for the next read; an empty array at the end of
  // the input.
  take(max) {
    if (this.mode === RAW) {
      const all = concatenated(this.ready);
      this.ready = all.length > max ? [all.subarray(max)] : [];
      return all.subarray(0, max);
    }
    const first = this.ready.shift();
    if (first.length > max) {
      this.ready.unshift(first.subarray(max));
    }
    return first.subarray(0, max);
  }

  // What the keyboard or a paste sends, as the terminal's text. An empty
  // text (a paste of an image alone) is nothing, as a terminal sends nothing
  // for it: in raw mode it would be a read of 0 bytes, the input's end.
  type(text) {
    const bytes = encoder.encode(text);
    if (bytes.length === 0) {
      return;
    }
    if (this.mode === RAW) {
      this.ready.push(bytes);
      return;
    }
    for (const byte of bytes) {
      this.edit(byte);
    }
  }

  edit(byte) {
    const echoing = this.mode === LINE;
    const write = (text) => {
      if (echoing) {
        this.echo(text);
      }
    };
    // Enter sends a carriage return, which a terminal (ICRNL) reads as a
    // line end.
    if (byte === 0x0d || byte === 0x0a) {
      this.line.push({ byte: 0x0a, cells: 0 });
      write("\r\n");
      this.endLine();
    } else if (SIGNALS.has(byte)) {
      const signal = SIGNALS.get(byte);
      write(signal.echo);
      this.signal(signal.status);
    } else if (byte === END_OF_INPUT) {
      // Ctrl+D hands over the line so far; on an empty line that is the
      // end of the input.
      this.endLine();
    } else if (ERASE.has(byte)) {
      this.erase(write);
    } else if (byte === KILL) {
      while (this.line.length > 0) {
        this.erase(write);
      }
    } else {
      const control = shown(byte);
      // A character's first byte takes its cell; the rest of its bytes none.
      const cells = control ? control.length : (byte & 0xc0) === 0x80 ? 0 : 1;
      this.line.push({ byte, cells });
      write(control ?? Uint8Array.of(byte));
    }
  }

  // Erases the line's last character: its bytes and the cells they took.
  erase(write) {
    let cells = 0;
    while (this.line.length > 0) {
      const last = this.line.pop();
      cells += last.cells;
      if (last.cells > 0 || (last.byte & 0xc0) !== 0x80) {
        break;
      }
    }
    write("\b \b".repeat(cells));
  }

  endLine() {
    this.ready.push(Uint8Array.from(this.line, (entry) => entry.byte));
    this.line = [];
  }
}

function concatenated(arrays) {
  const all = new Uint8Array(arrays.reduce((sum, array) => sum + array.length, 0));
  let at = 0;
  for (const array of arrays) {
    all.set(array, at);
    at += array.length;
  }
  return all;
}
