/* mapwait COMMAND [ARGS...]: starts COMMAND and prints, in milliseconds, how long it took until the first top-level
 * window was mapped on the X server ($DISPLAY), then ends COMMAND. What a user waits for: from the start of the
 * process to a window on the screen, whatever the program does first. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: mapwait COMMAND [ARGS...]\n", stderr);
        return 2;
    }
    xcb_connection_t* x = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(x)) {
        fputs("mapwait: no X server\n", stderr);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &events);
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), NULL));

    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    xcb_generic_event_t* event;
    int status = 1;
    while ((event = xcb_wait_for_event(x)) != NULL) {
        const int type = event->response_type & 0x7f;
        free(event);
        if (type == XCB_MAP_NOTIFY) {
            printf("%.3f\n", Now() - start);
            status = 0;
            break;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    xcb_disconnect(x);
    return status;
}
