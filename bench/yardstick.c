/* The yardstick for primi's start-up and memory: the same dialogue as a
 * plain C program, with the C library alone, and the texts that the tests
 * expect (tests/cases/dialogue.txt). */
#include "dialogue_texts.h"

#include <fcntl.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

static int has_no_divisor_below(int candidate)
{
    /* Only a divisor ends the search early: 9 is tried against 8 down to 4 and rejected at 3. For
       1 and 2 the loop never starts, so both pass. */
    for (int divisor = candidate - 1; divisor > 1; --divisor) {
        if (candidate % divisor == 0) {
            return 0;
        }
    }
    return 1;
}

int main(void)
{
    int limit = 0;
    fputs(PRIMI_TEXT_PROMPT, stdout);
    fflush(stdout);
    if (scanf("%d", &limit) != 1) {
        limit = 0;
    }
    printf("\n" PRIMI_TEXT_HEADER_START "%d" PRIMI_TEXT_HEADER_END "\n\n", limit);
    fflush(stdout);
    for (int candidate = 1; candidate <= limit && candidate > 0; ++candidate) {
        if (has_no_divisor_below(candidate)) {
            printf("%d\n", candidate);
            fflush(stdout);
        }
    }
    fputs("\n" PRIMI_TEXT_CLOSING, stdout);
    fflush(stdout);

    int terminal = open("/dev/tty", O_RDONLY);
    struct termios saved;
    if (terminal >= 0 && tcgetattr(terminal, &saved) == 0) {
        struct termios raw = saved;
        raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(terminal, TCSAFLUSH, &raw);
        char key = 0;
        (void)read(terminal, &key, 1);
        tcsetattr(terminal, TCSAFLUSH, &saved);
    }
    return 0;
}
