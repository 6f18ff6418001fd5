/* A pointer of the test's own on a wlroots compositor: reads commands from a FIFO, one a
   line ("move X Y", "press B", "release B", "wheel up|down|left|right"), and answers each
   with "done" on standard error. Buttons are Linux event codes. */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "virtual-pointer-client-protocol.h"

/* Turns lines of text from a FIFO into requests on a Wayland virtual pointer. The registry
   callbacks fill the two statics during the first roundtrip, and the pointer is made from them
   before the FIFO is opened. Each recognised command ends in a frame and a roundtrip before "done"
   is written, so a sender that waits for that word sends its next command after the compositor has
   handled this one. */
enum { AXIS_VERTICAL = 0, AXIS_HORIZONTAL = 1, AXIS_SOURCE_WHEEL = 0, WHEEL_STEP = 15 };

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* manager;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    /* The first seat announced is kept; later ones are passed over. */
    if (strcmp(interface, wl_seat_interface.name) == 0 && seat == NULL)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener REGISTRY = {Global, GlobalRemove};

/* Milliseconds on the monotonic clock, as event times: 12 s and 345000000 ns give 12345. The 32
   bits wrap after about 49 days. */
static uint32_t Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

/* Source, step and frame go out together as one wheel event. One notch up or left is -1, sent as a
   distance of -15 with a discrete step of -1. */
static void Wheel(struct zwlr_virtual_pointer_v1* pointer, uint32_t axis, int notches)
{
    zwlr_virtual_pointer_v1_axis_source(pointer, AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(pointer, Now(), axis, wl_fixed_from_int(WHEEL_STEP * notches), notches);
    zwlr_virtual_pointer_v1_frame(pointer);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s FIFO WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    unsigned width = 0, height = 0;
    sscanf(argv[2], "%u", &width);
    sscanf(argv[3], "%u", &height);
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY, NULL);
    /* Globals are announced as events, so Global runs inside this call; before it, manager is
       still NULL. */
    wl_display_roundtrip(display);
    if (manager == NULL) {
        fprintf(stderr, "the compositor offers no virtual pointer\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);
    /* Opening a FIFO for reading blocks until a writer opens it, so "ready" also means that the
       sender is connected. */
    FILE* commands = fopen(argv[1], "r");
    if (commands == NULL) {
        fprintf(stderr, "cannot open %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    fprintf(stderr, "ready\n");
    char line[128];
    /* The loop ends when the last writer closes the FIFO, which is the normal way out. */
    while (fgets(line, sizeof line, commands) != NULL) {
        unsigned x = 0, y = 0, button = 0;
        char direction[16] = "";
        if (sscanf(line, "move %u %u", &x, &y) == 2) {
            /* The position is relative to the given extent: 512 384 in 1024 by 768 is the middle
               of the screen. */
            zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "press %u", &button) == 1) {
            zwlr_virtual_pointer_v1_button(pointer, Now(), button, 1);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "release %u", &button) == 1) {
            zwlr_virtual_pointer_v1_button(pointer, Now(), button, 0);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "wheel %15s", direction) == 1) {
            if (strcmp(direction, "up") == 0)
                Wheel(pointer, AXIS_VERTICAL, -1);
            else if (strcmp(direction, "down") == 0)
                Wheel(pointer, AXIS_VERTICAL, 1);
            else if (strcmp(direction, "left") == 0)
                Wheel(pointer, AXIS_HORIZONTAL, -1);
            else
                Wheel(pointer, AXIS_HORIZONTAL, 1);
        } else {
            /* No "done" follows here, so a sender waiting for it runs into its own time limit. */
            fprintf(stderr, "unknown command: %s", line);
            continue;
        }
        /* Requests wait in the client's buffer until flushed; the roundtrip sends them and returns
           once the compositor has answered. */
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "the compositor went away\n");
            return 1;
        }
        fprintf(stderr, "done\n");
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
