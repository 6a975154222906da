/* The floor for command-line mode: starts the program named by its first argument with the rest, and ends. */
#include <spawn.h>
#include <sys/types.h>

extern char** environ;

int main(int argc, char** argv) {
    pid_t pid;
    if (argc < 2) {
        return 2;
    }
    return posix_spawn(&pid, argv[1], NULL, NULL, argv + 1, environ) == 0 ? 0 : 1;
}
