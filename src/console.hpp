#pragma once

// How long the input must stay quiet before the wait is ready, and after
// the key before the wait gives the console back. Whatever arrives until
// then (the rest of the reply's line, a paste into the prompt or after the
// key, however a terminal writes it, a held key's repeats) is read and
// dropped, so none of it ends the wait or is left for the shell. 60 ms
// is longer than the pause of any terminal within a paste (VS Code's 5 ms,
// Emacs' and tmux's up to 15 ms) and than the slowest common key repeat
// (X's default, one every 40 ms), with room for a busy machine; and short
// enough that the end after a single key still looks immediate.
constexpr int quiet_after_key_ms = 60;

// The program's only contact with the platform; one source per platform
// implements it.

// Sets up the standard streams before the dialogue: standard output is
// unbuffered on a console, so text without a line end shows at once, and
// buffered otherwise. A write to a reader that has gone away fails quietly
// instead of ending the program.
void prepare_streams();

// Waits for one key press on the console's own keyboard, never on standard
// input, once the input has been quiet for quiet_after_key_ms, with line
// input, echo and interrupt keys off for the wait and the console's mode
// restored afterwards, once the input has again been quiet for
// quiet_after_key_ms. Returns at once when there is no console to read.
void wait_for_key();
