// Returns once the file named by its argument exists: the wine console
// window's driver runs it between two runs of primi.exe, so that the next
// run starts only once the test has typed all it types ahead of it.
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    while (GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES) {
        Sleep(10);
    }
    return 0;
}
