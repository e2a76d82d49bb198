#pragma once
// The render manager of shared screens ("VNCRenderManager"), reached through
// IVideoRenderManager.
#include "gantrel/framework/frameunknown.h"

// D93A968D-F897-42EE-9E16-A2E7E3DE6151
inline constexpr CLSID CLSID_VNCRenderManager = {
    0xD93A968D, 0xF897, 0x42EE, {0x9E, 0x16, 0xA2, 0xE7, 0xE3, 0xDE, 0x61, 0x51}};
