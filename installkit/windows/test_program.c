/* A program for the start tests: writes its working directory into the file "started" there, then
   waits the number of milliseconds its argument gives. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(int argc, char** argv) {
    char dir[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
    FILE* out = fopen("started", "wb");
    if (out) {
        fwrite(dir, 1, n, out);
        fclose(out);
    }
    if (argc > 1) Sleep((DWORD)atoi(argv[1]));
    return 0;
}
