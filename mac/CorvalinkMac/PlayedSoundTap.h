#pragma once
// The sound system as the client uses it, with every buffer its output streams hand to
// the device also given to the dump (ReceivedDump::Played) on the same audio thread, and
// each buffer its input streams take told to it (ReceivedDump::Captured).
#include <memory>

#include "platform/audio/AudioBackend.h"

namespace corvalinkmac {

class ReceivedDump;

std::shared_ptr<platform::audio::AudioBackend> TapPlayedSound(std::shared_ptr<platform::audio::AudioBackend> inner,
                                                              ReceivedDump* dump);

}  // namespace corvalinkmac
