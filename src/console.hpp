#pragma once

// The program's only contact with the platform; one source per platform
// implements it.

// Sets up the standard streams before the dialogue: standard output is
// unbuffered on a console, so text without a line end shows at once, and
// buffered otherwise. A write to a reader that has gone away fails quietly
// instead of ending the program.
void prepare_streams();

// Waits for one key press on the console's own keyboard, never on standard
// input, with line input, echo and interrupt keys off for the wait and the
// console's mode restored afterwards. Returns at once when there is no
// console to read.
void wait_for_key();
