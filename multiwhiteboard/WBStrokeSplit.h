#pragma once
// Strokes too long for one frame travel as consecutive strokes of the same style: each
// section starts at the point where the one before it ended, so the drawing is unbroken.
// The sender's board keeps the same sections, so every board holds the same objects.
#include <cstddef>
#include <memory>
#include <vector>

#include "multiwhiteboard/WBGraphicsObj.h"

namespace multiwhiteboard {

// The stroke as sections whose `Obj` text is at most maxXmlBytes each: one copy when it
// fits already. The first section keeps the stroke's id, the others get fresh ones. Empty
// for an object that is no line object (types 1 to 4 and 12) or cannot be written, and
// when not even two points fit.
std::vector<std::unique_ptr<WBGraphicsObj>> SplitWBStroke(const WBGraphicsObj& stroke, size_t maxXmlBytes);

// The printed size of an object's `Obj` element; 0 when it cannot be written.
size_t WBObjXmlSize(const WBGraphicsObj& obj);

}  // namespace multiwhiteboard
