/* A library whose loading leaves a mark in the file LM_MARKER_FILE names:
   a report that makes a database driver load it has run code of its
   choosing. It also passes for an SQLite extension. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void LeaveMark(void)
{
    const char* path = getenv("LM_MARKER_FILE");
    FILE* file = path ? fopen(path, "a") : NULL;
    if (file) {
        fputs("loaded\n", file);
        fclose(file);
    }
}

int sqlite3_extension_init(void* db, char** error, const void* api)
{
    (void)db;
    (void)error;
    (void)api;
    return 0;
}
