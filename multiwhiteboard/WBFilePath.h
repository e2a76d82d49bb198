#pragma once
// Path functions the whiteboard shares: splitting a path into folder, name and extension,
// the picture types, and the checks that keep names given by peers inside the folder
// they are stored in. Functions of their arguments; safe from any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace multiwhiteboard {

// Splits at the last "/" and the last ".": the folder keeps its "/" (empty without
// one), the name is the text between them, the extension all the text after the ".".
// When the last "/" comes after the last ".", the name is all the text after the "/".
// False only for a path without ".".
bool GetFilePathInfo(std::string_view path, std::string* folder, std::string* name, std::string* extension);

// Whether the text after the last "." (all of it without one), lower-cased, is one of
// "bmp", "jpg", "jpeg", "png", "ico", "gif", "cur", "emf", "wmf".
bool IsWBPictureFile(std::string_view pathOrExtension);

// The extensions the whiteboard opens, each followed by ";", groups in the order of
// flags 0x1, 0x2 and 0x4, each sorted: 0x2 gives the picture types, and 0x1 and 0x4
// select groups that are empty in this client.
std::string WBFileFilterText(uint32_t flags);

// A name given by a peer as a file name inside a folder: the text after its last "/";
// empty for "." and "..", which name no file of the folder.
std::string WBFileLeafName(std::string_view name);

// Whether the path names something inside the folder (which ends in "/"): it starts
// with the folder, repeated "/" counted as one, and no segment of it is "." or "..". An
// empty folder only checks the segments.
bool IsWBPathWithin(std::string_view path, std::string_view folder);

}  // namespace multiwhiteboard
