#pragma once
// Reading a window's 32-bit X properties (windows, atoms, cardinals).
#include <X11/Xlib.h>

#include <vector>

namespace platform {

// The property's values as longs, as Xlib hands them out; none when the window lacks it
// or it has another type or format.
std::vector<unsigned long> X11LongProperty(Display* display, Window window, Atom property, Atom type);

}  // namespace platform
