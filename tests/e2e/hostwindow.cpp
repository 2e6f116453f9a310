// SPDX-License-Identifier: MIT
// A foreign host window for the preview tests, in plain xcb so that nothing
// of Qt is shared with the program under test.
//
//   hostwindow [width height [x y [input-only]]]
//
// Creates and maps a top-level window of that size (152 x 112 at 20, 30 by
// default; an InputOnly window, which cannot hold a child, if asked), prints its id in decimal on stdout and then obeys lines on
// stdin:
//   resize <width> <height>   resizes the window, answers "resized"
//   destroy                   destroys the window and exits
// End of input ends the program too; its window goes with its connection.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int argument(int argc, char *argv[], int index, int fallback)
{
    return index < argc ? std::atoi(argv[index]) : fallback;
}

// A request that needs a reply makes sure the server has handled every
// request before it.
void roundTrip(xcb_connection_t *c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

int main(int argc, char *argv[])
{
    const int width = argument(argc, argv, 1, 152);
    const int height = argument(argc, argv, 2, 112);
    const int x = argument(argc, argv, 3, 20);
    const int y = argument(argc, argv, 4, 30);

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "hostwindow: cannot connect to the X server\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // A grey background tells the host's own pixels from the preview's.
    const uint32_t values[] = { 0x808080 };
    if (argc > 5 && std::strcmp(argv[5], "input-only") == 0) {
        xcb_create_window(c, 0, window, screen->root, int16_t(x), int16_t(y), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    } else {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y),
                          uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
    }
    xcb_map_window(c, window);
    roundTrip(c);
    std::cout << window << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "destroy") {
            xcb_destroy_window(c, window);
            roundTrip(c);
            break;
        }
        if (command == "resize") {
            uint32_t size[2] = { 0, 0 };
            words >> size[0] >> size[1];
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            roundTrip(c);
            std::cout << "resized" << std::endl;
        }
    }
    xcb_disconnect(c);
    return 0;
}
