/* A library with a registration entry: it records each call in the file named by a variable. */
#include <stdio.h>
#include <stdlib.h>

#ifdef _WIN32
#define EXPORTED __declspec(dllexport)
#else
#define EXPORTED
#endif

EXPORTED long DllRegisterServer(void) {
    const char* mark = getenv("TAVORIN_TEST_SERVER_MARK");
    FILE* out = mark ? fopen(mark, "ab") : NULL;
    if (out) {
        fputs("registered\n", out);
        fclose(out);
    }
    return 0;
}
