// Takes the screen as fast as the X server gives it, for the start-up tests.
//
//   framewatch OUT STOPFILE LIMIT
//
// Writes every frame that differs from the one before to OUT, each as a header "FRAME W H MS\n",
// MS the monotonic clock's milliseconds when the frame was asked for, and its pixels as 32-bit words in the
// server's order, until STOPFILE exists or LIMIT frames were taken. OUT.started is made once the first frame
// is written, so the caller knows the frames go back to before what it launches next.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: framewatch OUT STOPFILE LIMIT\n");
        return 2;
    }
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
                double(asked.tv_sec) * 1000 + double(asked.tv_nsec) / 1e6);
            fwrite(data, 1, size_t(size), out);
            fflush(out);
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
    xcb_disconnect(connection);
    return 0;
}
