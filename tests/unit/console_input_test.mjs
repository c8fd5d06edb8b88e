// The web page's console input (web/console.js) as a terminal's line
// discipline: each case types into a console in a mode, and says what the
// reads then get, what was echoed, and the status of a signal, if any.
//
//   node --test tests/unit/console_input_test.mjs

import assert from "node:assert/strict";
import test from "node:test";

import { ConsoleInput, LINE, QUIET, RAW } from "../../web/console.js";

const decoder = new TextDecoder();
const encoder = new TextEncoder();

// Each case: its name, the mode, what is typed, the reads that follow (the
// text each gets; null for the end of the input), the echo, and the signal.
const CASES = [
  ["a line ends with Enter", LINE, ["12\r"], ["12\n"], "12\r\n", null],
  ["a line feed ends it too", LINE, ["12\n"], ["12\n"], "12\r\n", null],
  ["Backspace erases a character", LINE, ["15\x7f2\r"], ["12\n"], "15\b \b2\r\n", null],
  ["Ctrl+H erases too", LINE, ["15\x082\r"], ["12\n"], "15\b \b2\r\n", null],
  ["Backspace erases a whole è", LINE, ["è\x7f3\r"], ["3\n"], "è\b \b3\r\n", null],
  ["Backspace on an empty line", LINE, ["\x7f4\r"], ["4\n"], "4\r\n", null],
  ["Ctrl+U erases the line", LINE, ["99\x157\r"], ["7\n"], "99\b \b\b \b7\r\n", null],
  ["a control character shows as ^X", LINE, ["a\x1b[A\r"], ["a\x1b[A\n"], "a^[[A\r\n", null],
  ["Backspace erases ^X whole", LINE, ["\x1b\x7f5\r"], ["5\n"], "^[\b \b\b \b5\r\n", null],
  ["a paste gives its lines in turn", LINE, ["10\r20\r"], ["10\n", "20\n"], "10\r\n20\r\n", null],
  ["Ctrl+D on an empty line ends the input", LINE, ["\x04"], [null], "", null],
  ["Ctrl+D hands over a line not ended", LINE, ["12\x04"], ["12"], "12", null],
  ["Ctrl+C interrupts", LINE, ["1\x03"], [], "1^C", 130],
  ["Ctrl+\\ quits", LINE, ["\x1c"], [], "^\\", 131],
  ["quiet mode edits without echo", QUIET, ["15\x7f2\r"], ["12\n"], "", null],
  ["quiet mode keeps the signals", QUIET, ["\x03"], [], "", 130],
  ["raw mode reads every byte", RAW, ["\x03", "\x1b[A"], ["\x03\x1b[A"], "", null],
  ["an empty paste is nothing in raw mode", RAW, [""], [], "", null],
  ["an empty paste is nothing in a line", LINE, ["1", "", "2\r"], ["12\n"], "12\r\n", null],
];

function run(mode, typed, reads) {
  // The echo comes a byte at a time for a character of several, as the
  // terminal takes it: the bytes are decoded together.
  const echoed = [];
  let signal = null;
  const input = new ConsoleInput(
    (text) => echoed.push(...(typeof text === "string" ? encoder.encode(text) : text)),
    (status) => (signal = status),
  );
  input.setMode(mode);
  for (const text of typed) {
    input.type(text);
  }
  const got = [];
  for (let i = 0; i < reads; i++) {
    assert.ok(input.readable(), "nothing to read for read " + (i + 1));
    const bytes = input.take(4096);
    got.push(bytes.length === 0 ? null : decoder.decode(bytes));
  }
  return { got, echoed: decoder.decode(Uint8Array.from(echoed)), signal, left: input.readable() };
}

for (const [name, mode, typed, reads, echo, signal] of CASES) {
  test(name, () => {
    const result = run(mode, typed, reads.length);
    assert.deepEqual(result.got, reads);
    assert.equal(result.echoed, echo);
    assert.equal(result.signal, signal);
    assert.equal(result.left, false, "more to read than the case says");
  });
}

test("a line longer than a read is read in parts", () => {
  const input = new ConsoleInput(() => {}, () => {});
  input.type("12345\r");
  assert.equal(decoder.decode(input.take(3)), "123");
  assert.equal(decoder.decode(input.take(3)), "45\n");
  assert.equal(input.readable(), false);
});

test("raw mode drops the line not ended and what was not read", () => {
  const input = new ConsoleInput(() => {}, () => {});
  input.setMode(QUIET);
  input.type("xyz\rab");
  input.setMode(RAW);
  assert.equal(input.readable(), false);
  input.type("k");
  assert.equal(decoder.decode(input.take(4096)), "k");
  // Back in line mode, nothing of raw mode nor of the dropped line is left.
  input.setMode(LINE);
  input.type("7\r");
  assert.equal(decoder.decode(input.take(4096)), "7\n");
});
