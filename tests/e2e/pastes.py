"""Pastes as terminals write them into the program's input, for the tiers
that paste while primi waits: the text, and how it is split into writes
with the pause before each. A paste, or a held key, that ends the wait must
leave nothing for the shell, however it is written.

Each writer returns a list of (seconds to pause first, bytes to write)."""

BRACKET_START, BRACKET_END = b"\x1b[200~", b"\x1b[201~"


def paste_text(size, bracketed=False):
    """size bytes of lines that a shell would run, of a length usual in a
    pasted script, the last ended too; in the markers of a bracketed paste
    where asked."""
    line = b"echo this line came with a paste of a script\r"
    text = (line * (size // len(line) + 1))[: size - 1] + b"\r"
    return BRACKET_START + text + BRACKET_END if bracketed else text


def at_once(data):
    """As most terminals write a paste: in one write."""
    return [(0, data)]


def as_vs_code_writes(data):
    """As VS Code's terminal (xterm.js, also Codespaces' and JupyterLab's)
    writes input: pieces of at most 50 characters, a new piece before each
    ESC, 5 ms apart (chunkInput in its terminalProcess.ts)."""
    pieces, start = [], 0
    for end in range(1, len(data) + 1):
        if end == len(data) or end - start == 50 or data[end : end + 1] == b"\x1b":
            pieces.append(data[start:end])
            start = end
    return [(0 if index == 0 else 0.005, piece) for index, piece in enumerate(pieces)]


def as_vim_writes(data):
    """As Vim's and Neovim's :terminal write a paste: in small pieces, back
    to back."""
    return [(0, data[start : start + 7]) for start in range(0, len(data), 7)]


def a_line_a_write(data):
    """As Emacs' shell mode and tmux's paste-buffer write a paste: a line
    at a time, up to 14 ms apart; what follows the last line, a bracketed
    paste's end marker, alone."""
    pieces = [line for line in data.replace(b"\r", b"\r\n").split(b"\n") if line]
    return [(0 if index == 0 else 0.014, piece) for index, piece in enumerate(pieces)]


WRITERS = {
    "at_once": at_once,
    "as_vs_code": as_vs_code_writes,
    "as_vim": as_vim_writes,
    "a_line_a_write": a_line_a_write,
}

# The sizes tried: a short one, a few lines, and more than the 4095 bytes
# that a terminal's line discipline holds, whose writer goes on only once
# the reader has emptied it.
SIZES = (10, 120, 5000)


def pastes():
    """Every paste tried, as (name, writes)."""
    return [
        ("%d_bytes_%s%s" % (size, writer, "_bracketed" if bracketed else ""), write(data))
        for size in SIZES
        for writer, write in WRITERS.items()
        for bracketed in (False, True)
        for data in (paste_text(size, bracketed),)
    ]


def held_key(key=b"x", repeats=10):
    """A key held down: its repeats, one every 33 ms, as a keyboard at
    Windows' default rate sends them."""
    return [(0 if index == 0 else 0.033, key) for index in range(repeats)]
