// Runs primi.wasm off the page's thread, as a process of the page's
// console: the system calls that the C library makes, and the console's
// own two (src/console_web.cpp), each answered by a message to the page or
// from it. A read cannot block a worker without shared memory, which a page
// served with no special headers does not have: so the program's stack is
// saved as it reads (binaryen's Asyncify, run over primi.wasm by the
// build), the worker goes back to its messages, and the stack is restored
// once the page has answered.

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_SPIPE = 70;
const FILETYPE_CHARACTER_DEVICE = 2;

// Thrown by proc_exit, to leave the program from within its calls.
class Exit {
  constructor(status) {
    this.status = status;
  }
}

let exports = null;
let asyncifyData = 0;
// What the page answered to the read that saved the stack, until the
// restored program takes it.
let answer = null;

const memory = () => new DataView(exports.memory.buffer);
const bytesAt = (pointer, length) => new Uint8Array(exports.memory.buffer, pointer, length);

// A read of the page's console: at most max bytes, waiting up to timeout
// milliseconds (forever if negative). On the first call it asks the page and
// saves the stack; called again as the stack is restored, it copies the
// page's answer to pointer and returns its length.
function readConsole(pointer, max, timeout) {
  if (answer !== null) {
    exports.asyncify_stop_rewind();
    const bytes = answer;
    answer = null;
    bytesAt(pointer, bytes.length).set(bytes);
    return bytes.length;
  }
  postMessage({ read: { max, timeout } });
  exports.asyncify_start_unwind(asyncifyData);
  return 0;
}

function fdRead(fd, iovs, iovsLength, readPointer) {
  if (fd !== 0) {
    return ERRNO_BADF;
  }
  // A read may give less than asked: the first buffer is filled, the one
  // that the C library reads into alone but for large reads.
  const view = memory();
  const buffer = view.getUint32(iovs, true);
  const length = iovsLength > 0 ? view.getUint32(iovs + 4, true) : 0;
  const count = readConsole(buffer, length, -1);
  memory().setUint32(readPointer, count, true);
  return ERRNO_SUCCESS;
}

function fdWrite(fd, iovs, iovsLength, writtenPointer) {
  if (fd !== 1 && fd !== 2) {
    return ERRNO_BADF;
  }
  // One message for the whole write, whose pieces the C library gives
  // apart: what it had buffered, and the rest.
  const view = memory();
  const pieces = [];
  for (let i = 0; i < iovsLength; i++) {
    const buffer = view.getUint32(iovs + i * 8, true);
    const length = view.getUint32(iovs + i * 8 + 4, true);
    pieces.push(bytesAt(buffer, length));
  }
  const written = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    written.set(piece, at);
    at += piece.length;
  }
  postMessage({ write: written });
  view.setUint32(writtenPointer, written.length, true);
  return ERRNO_SUCCESS;
}

// Standard input, output and error are the console, a character device
// that cannot seek; there is no other file.
function fdFdstatGet(fd, statPointer) {
  if (fd > 2) {
    return ERRNO_BADF;
  }
  const view = memory();
  for (let i = 0; i < 24; i += 4) {
    view.setUint32(statPointer + i, 0, true);
  }
  view.setUint8(statPointer, FILETYPE_CHARACTER_DEVICE);
  return ERRNO_SUCCESS;
}

// The program has neither an environment nor arguments: none, of no size.
function noStrings(countPointer, sizePointer) {
  memory().setUint32(countPointer, 0, true);
  memory().setUint32(sizePointer, 0, true);
  return ERRNO_SUCCESS;
}

const imports = {
  wasi_snapshot_preview1: {
    fd_read: fdRead,
    fd_write: fdWrite,
    fd_fdstat_get: fdFdstatGet,
    fd_seek: () => ERRNO_SPIPE,
    fd_close: () => ERRNO_SUCCESS,
    environ_sizes_get: noStrings,
    environ_get: () => ERRNO_SUCCESS,
    args_sizes_get: noStrings,
    args_get: () => ERRNO_SUCCESS,
    proc_exit: (status) => {
      throw new Exit(status);
    },
  },
  primi_console: {
    set_mode: (mode) => postMessage({ mode }),
    read: readConsole,
  },
};

// Runs the program until it ends, or until a read has saved its stack.
function run() {
  try {
    exports._start();
  } catch (error) {
    if (error instanceof Exit) {
      postMessage({ exit: error.status });
      return;
    }
    throw error;
  }
  const UNWINDING = 1;
  if (exports.asyncify_get_state() === UNWINDING) {
    exports.asyncify_stop_unwind();
    return;
  }
  postMessage({ exit: 0 });
}

onmessage = async ({ data }) => {
  if (data.module) {
    const instance = await WebAssembly.instantiate(data.module, imports);
    exports = instance.exports;
    asyncifyData = exports.primi_saved_stack.value;
    run();
  } else if (data.answer) {
    answer = data.answer;
    exports.asyncify_start_rewind(asyncifyData);
    run();
  }
};
