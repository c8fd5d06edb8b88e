#pragma once

#include <cstdint>

// The pure decision behind the Windows key wait, kept apart from the
// platform calls so that every platform builds and tests it.

// Whether one key record of the Windows console ends the wait, from its
// virtual-key code, the UTF-16 unit it carries (0 for none) and its
// dwControlKeyState. A press ends it as a key ends it in a terminal, which
// sends bytes for every key but a few: so every press that yields a
// character, and every other press but that of a modifier alone (Shift,
// Ctrl, Alt, AltGr, the Windows keys), a lock key, an IME mode or
// processing key, a key that the system keeps for itself (volume, media,
// browser and launch keys, Print Screen, Pause, Break and Sleep), or a dead
// key: a letter, digit or punctuation key without a character while
// neither Ctrl nor Alt is held, which waits for the key it composes with.
// A key that the console host cannot name, virtual-key code 0, ends it too.
// Of the releases only that of Alt carrying a character ends it: a console
// host delivers a character typed or pasted as an Alt+numpad code so.
bool key_event_ends_wait(bool key_down, std::uint16_t virtual_key_code, char16_t character,
                         std::uint32_t control_key_state);
