/* Starts a program and tells how long it took until one of its top-level windows was mapped.
 *
 *   mapwait [--kill] [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]
 *
 * Prints one line "MILLISECONDS PID CPU_MILLISECONDS" as soon as the X server reports the MapNotify,
 * CPU_MILLISECONDS the processor time the program had used by then (all its threads), then either
 * kills the program (--kill) or waits for it to end, and exits with its status. The clock runs from
 * just before the fork, so the figure holds the exec, the dynamic linking and all start-up work.
 * The window is told apart from others by asking the server which process owns its client
 * (the X-Resource extension), so other programs on the same display do not disturb the figure.
 */
#define _POSIX_C_SOURCE 200809L

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static pid_t ownerOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_res_client_id_spec_t clientId = { window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
    xcb_res_query_client_ids_reply_t* reply = xcb_res_query_client_ids_reply(
        connection, xcb_res_query_client_ids(connection, 1, &clientId), NULL);
    if (!reply)
        return -1;
    pid_t pid = -1;
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply); it.rem;
         xcb_res_client_id_value_next(&it)) {
        if (it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID && it.data->length >= 4)
            pid = (pid_t)*xcb_res_client_id_value_value(it.data);
    }
    free(reply);
    return pid;
}

static int statusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

int main(int argc, char** argv)
{
    int killAfterMap = 0;
    double timeoutMs = 30000.0;
    int first = 1;
    for (; first < argc; ++first) {
        if (strcmp(argv[first], "--kill") == 0)
            killAfterMap = 1;
        else if (strcmp(argv[first], "--timeout") == 0 && first + 1 < argc)
            timeoutMs = atof(argv[++first]) * 1000.0;
        else if (strcmp(argv[first], "--") == 0) {
            ++first;
            break;
        } else
            break;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: mapwait [--kill] [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]\n");
        return 2;
    }

    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "mapwait: cannot open the display (xcb error %d)\n",
            xcb_connection_has_error(connection));
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected
        = xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* error = xcb_request_check(connection, selected);
    if (error) {
        fprintf(stderr, "mapwait: cannot watch the root window\n");
        return 2;
    }
    xcb_res_query_version_reply_t* version
        = xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), NULL);
    if (!version) {
        fprintf(stderr, "mapwait: the X server lacks the X-Resource extension\n");
        return 2;
    }
    free(version);

    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        perror("mapwait: fork");
        return 2;
    }
    if (child == 0) {
        close(xcb_get_file_descriptor(connection));
        execvp(argv[first], argv + first);
        perror("mapwait: exec");
        _exit(127);
    }

    struct pollfd watched = { xcb_get_file_descriptor(connection), POLLIN, 0 };
    double mappedAfter = -1.0;
    double usedMs = -1.0;
    clockid_t childClock;
    const int clockKnown = clock_getcpuclockid(child, &childClock) == 0;
    while (mappedAfter < 0.0) {
        xcb_generic_event_t* event;
        while (mappedAfter < 0.0 && (event = xcb_poll_for_event(connection)) != NULL) {
            const double at = nowMs();
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
                if (map->event == screen->root && ownerOf(connection, map->window) == child) {
                    mappedAfter = at - start;
                    struct timespec used;
                    if (clockKnown && clock_gettime(childClock, &used) == 0)
                        usedMs = used.tv_sec * 1000.0 + used.tv_nsec / 1e6;
                }
            }
            free(event);
        }
        if (mappedAfter >= 0.0)
            break;
        if (xcb_connection_has_error(connection)) {
            fprintf(stderr, "mapwait: lost the display\n");
            break;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "mapwait: %s ended before it showed a window\n", argv[first]);
            return 3;
        }
        const double left = timeoutMs - (nowMs() - start);
        if (left <= 0.0) {
            fprintf(stderr, "mapwait: %s showed no window in time\n", argv[first]);
            killAfterMap = 1;
            break;
        }
        // Short slices so that a program that dies early is noticed soon.
        if (poll(&watched, 1, left < 50.0 ? (int)left + 1 : 50) < 0 && errno != EINTR)
            break;
    }
    if (mappedAfter >= 0.0) {
        printf("%.3f %d %.3f\n", mappedAfter, (int)child, usedMs);
        fflush(stdout);
    }
    xcb_disconnect(connection);

    if (killAfterMap)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (mappedAfter < 0.0)
        return 3;
    return killAfterMap ? 0 : statusOf(status);
}
