#pragma once
// A body the assistant sent on the link, as the client's end reads it: one "cmd" element
// with its command id, and integer fields that fall back to the reader's default.
#include <tinyxml.h>

#include <cstdint>

namespace meetingcore {

// Loads the length bytes (no terminating zero needed) into *reply and reads its id;
// false for a body that does not parse or has no id.
bool LoadLinkReply(const uint8_t* data, uint32_t length, TiXmlElement* reply, uint16_t* id);

// The integer field name of the reply, or fallback when it has none.
int32_t LinkReplyInt(TiXmlElement* reply, const char* name, int32_t fallback);

}  // namespace meetingcore
