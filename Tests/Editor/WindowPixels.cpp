/*
 * Reads back what the X server currently shows in an area of a window. It opens its own display
 * connection for each call, copies the area as a ZPixmap and converts each pixel to an RGB
 * juce::Image. If the display, the window or the area is missing, it returns an empty image.
 */
#include "WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace windowPixels
{
juce::Image read (void* nativeWindow, juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr || nativeWindow == nullptr || area.isEmpty())
    {
        // On the early return, the connection is closed only if it was actually opened.
        if (display != nullptr)
            XCloseDisplay (display);
        return {};
    }

    // Waits until the server has handled every request already sent, so drawing that is still
    // queued is on screen before the read.
    XSync (display, False);
    // The native handle carries the X Window id as a pointer-sized integer.
    auto* image = XGetImage (display, static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (nativeWindow)),
                             area.getX(), area.getY(), static_cast<unsigned int> (area.getWidth()),
                             static_cast<unsigned int> (area.getHeight()), AllPlanes, ZPixmap);
    juce::Image result;
    if (image != nullptr)
    {
        result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                // Red, green and blue are taken from bits 16–23, 8–15 and 0–7 of each pixel value.
                result.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> ((pixel >> 16) & 0xff),
                                                       static_cast<juce::uint8> ((pixel >> 8) & 0xff),
                                                       static_cast<juce::uint8> (pixel & 0xff)));
            }
        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return result;
}
} // namespace windowPixels
