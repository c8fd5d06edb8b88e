// Copies its argument into a buffer of 8 bytes. Built with a release's
// flags and linked as its programs are, it shows that their protection is
// really in them: a longer argument must abort the program (the fortified
// copy checks the buffer's size) instead of overwriting the stack.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    char buffer[8];
    std::memcpy(buffer, argv[1], std::strlen(argv[1]) + 1);
    return std::puts(buffer) < 0 ? 1 : 0;
}
