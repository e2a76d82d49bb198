#pragma once
// The `Obj` element of the whiteboard document: one graphics object in the layout of its
// type. The reader takes elements from peers and checks every key and count it uses.
// Functions of their arguments; safe from any thread.
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/wtypes.h"
#include "multiwhiteboard/WBGraphicsObj.h"

namespace multiwhiteboard {

// Picture names of this many bytes or more travel as the GUID text and the extension.
inline constexpr size_t kWBPictureNameLimit = 256;

// The `Obj` element, or null when the object cannot be written (too few points, a
// picture GUID without text, a type without a layout).
std::unique_ptr<TiXmlElement> WriteWBGraphicsObjXml(const WBGraphicsObj* obj);

// The object an `Obj` element describes, or null when it is invalid for its type.
std::unique_ptr<WBGraphicsObj> ReadWBGraphicsObjXml(const TiXmlElement* element);

// The name a picture is kept under: the given name without folders ("." and ".." name
// nothing), when shorter than the limit; else the GUID text followed by the name's
// extension (from its last ".").
std::string WBPictureNameFor(const GUID& guid, const std::string& name);

// The 38-character GUID text; empty when it cannot be made.
std::string WBGuidText(const GUID& guid);
// True only for a 38-character GUID text.
bool ParseWBGuidText(const char* text, GUID* out);

// A number attribute printed as signed 32-bit decimal, read back to the same 32 bits.
// False when absent or not a number in [-2^31, 2^32).
bool QueryWBU32Attribute(const TiXmlElement* element, const char* name, uint32_t* out);
// The same 32 bits as a signed number.
bool QueryWBI32Attribute(const TiXmlElement* element, const char* name, int32_t* out);

}  // namespace multiwhiteboard
