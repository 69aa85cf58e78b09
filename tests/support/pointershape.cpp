// Prints the pointer's current shape on the X display, as the X server's
// XFixes extension tells it: its name ("left_ptr", or "unnamed" for a
// shape made without one), its size and a hash of its pixels, on one line.
// The end-to-end tests compare these lines to see the busy pointer come
// and go. Exit code 1 without a display.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <cstdio>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase))
        return 1;
    XFixesCursorImage *image = XFixesGetCursorImage(display);
    if (!image)
        return 1;
    // FNV-1a over the pixels: the same shape gives the same line.
    std::uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < image->width * image->height; ++i) {
        hash ^= std::uint32_t(image->pixels[i]);
        hash *= 1099511628211ull;
    }
    std::printf("%s %dx%d %016llx\n", image->name && *image->name ? image->name : "unnamed", image->width,
                image->height, static_cast<unsigned long long>(hash));
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
