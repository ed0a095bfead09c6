/* A program for the start tests: writes its working directory into the file "started" there, then
   each further argument after a line feed, then waits the number of milliseconds its first argument
   gives; its exit code is its second argument's number. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(int argc, char** argv) {
    char dir[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
    FILE* out = fopen("started", "wb");
    if (out) {
        fwrite(dir, 1, n, out);
        for (int i = 2; i < argc; ++i)
            fprintf(out, "\n%s", argv[i]);
        fclose(out);
    }
    if (argc > 1) Sleep((DWORD)atoi(argv[1]));
    return argc > 2 ? atoi(argv[2]) : 0;
}
