// Takes the screen as fast as the X server gives it, for the start-up tests.
//
//   framewatch OUT STOPFILE LIMIT [PIDFILE]
//
// Writes every frame that differs from the one before to OUT, each as a header "FRAME W H MS\n",
// MS the monotonic clock's milliseconds when the frame was asked for, and its pixels as 32-bit words in the
// server's order, until STOPFILE exists or LIMIT frames were taken. OUT.started is made once the first frame
// is written, so the caller knows the frames go back to before what it launches next.
// Once PIDFILE holds a process id, OUT.cpu gets a line "MS CPU_MS" for each frame written: the processor
// time that process and its ended threads had used when the frame was asked for.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The process's processor clock once PIDFILE names it.
bool processClock(const char* pidFile, clockid_t* clock)
{
    FILE* file = fopen(pidFile, "r");
    if (!file)
        return false;
    int pid = 0;
    const bool read = fscanf(file, "%d", &pid) == 1 && pid > 0;
    fclose(file);
    return read && clock_getcpuclockid(pid_t(pid), clock) == 0;
}

double milliseconds(const timespec& time)
{
    return double(time.tv_sec) * 1000 + double(time.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: framewatch OUT STOPFILE LIMIT [PIDFILE]\n");
        return 2;
    }
    const char* pidFile = argc == 5 ? argv[4] : nullptr;
    FILE* cpuOut = nullptr;
    clockid_t watched {};
    bool watching = false;
    const long limit = strtol(argv[3], nullptr, 10);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "framewatch: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    FILE* out = fopen(argv[1], "wb");
    if (!out)
        return 1;
    unsigned char* previous = nullptr;
    int length = 0;
    for (long taken = 0; taken < limit && access(argv[2], F_OK) != 0; ++taken) {
        timespec asked {};
        clock_gettime(CLOCK_MONOTONIC, &asked);
        if (pidFile && !watching)
            watching = processClock(pidFile, &watched);
        timespec used {};
        const bool usedKnown = watching && clock_gettime(watched, &used) == 0;
        xcb_get_image_reply_t* image = xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                screen->height_in_pixels, ~0u),
            nullptr);
        if (!image)
            return 1;
        const unsigned char* data = xcb_get_image_data(image);
        const int size = xcb_get_image_data_length(image);
        if (!previous || size != length || memcmp(previous, data, size_t(size)) != 0) {
            fprintf(out, "FRAME %d %d %.3f\n", screen->width_in_pixels, screen->height_in_pixels,
                milliseconds(asked));
            fwrite(data, 1, size_t(size), out);
            fflush(out);
            if (usedKnown) {
                if (!cpuOut) {
                    char cpuPath[4096];
                    snprintf(cpuPath, sizeof cpuPath, "%s.cpu", argv[1]);
                    cpuOut = fopen(cpuPath, "w");
                }
                if (cpuOut) {
                    fprintf(cpuOut, "%.3f %.3f\n", milliseconds(asked), milliseconds(used));
                    fflush(cpuOut);
                }
            }
            free(previous);
            previous = static_cast<unsigned char*>(malloc(size_t(size)));
            memcpy(previous, data, size_t(size));
            length = size;
        }
        free(image);
        if (taken == 0) {
            char started[4096];
            snprintf(started, sizeof started, "%s.started", argv[1]);
            fclose(fopen(started, "w"));
        }
    }
    fclose(out);
    if (cpuOut)
        fclose(cpuOut);
    xcb_disconnect(connection);
    return 0;
}
