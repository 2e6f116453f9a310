// SPDX-License-Identifier: MIT
// lumivane-frames: how many frames reach the screen, as the X server sees
// them. Watches the root window and everything on it with the DAMAGE
// extension for a number of seconds and prints how many times the screen
// changed. A change is counted when the screen goes from unchanged to
// changed; the count is taken back at once, so that the requests of one
// frame sent together (strips of an image, a copy from a pixmap) count once
// and any program's frames are counted alike, whichever way it draws them.
// tools/saver-compare.sh runs it beside each contender.
//
//   lumivane-frames SECONDS
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

int fail(const char *text)
{
    std::fprintf(stderr, "lumivane-frames: %s\n", text);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc == 2 ? std::atof(argv[1]) : 0.0;
    if (seconds <= 0.0)
        return fail("usage: lumivane-frames SECONDS");
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return fail("no X display");
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_damage_id);
    if (!extension || !extension->present)
        return fail("the X server has no DAMAGE extension");
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(c);
    const std::uint8_t notify = extension->first_event + XCB_DAMAGE_NOTIFY;

    long frames = 0;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7F) == notify) {
                ++frames;
                xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
            }
            std::free(event);
        }
        xcb_flush(c);
        if (xcb_connection_has_error(c))
            return fail("the X server went away");
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
        poll(&fd, 1, int(left));
    }
    std::printf("%ld\n", frames);
    xcb_disconnect(c);
    return 0;
}
