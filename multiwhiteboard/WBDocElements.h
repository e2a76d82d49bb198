#pragma once
// Reads a whiteboard document element by element: the root's children are handed on one
// at a time, so one child that cannot be read costs only itself. Inside a child, an
// element deeper than the bound is taken out with everything below it (no element the
// whiteboard writes is that deep); a child the text ends inside of (a document cut at
// its size bound) is not handed on. Both count as skipped.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace multiwhiteboard {

// Depth below a child of the root (the child itself is 1) beyond which elements go.
inline constexpr int kWBDocElementMaxDepth = 16;

// Calls each(child text) for every complete child of the root, in order; answers how
// many elements were skipped.
size_t ForEachWBDocElement(std::string_view text, const std::function<void(const std::string&)>& each);

}  // namespace multiwhiteboard
