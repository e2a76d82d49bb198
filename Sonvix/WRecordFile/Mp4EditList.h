#pragma once
// Trimming the start of an MP4 track through its edit list: the remuxer uses it to skip
// the AAC encoder's priming samples in the final file, where the muxer wrote an empty
// edit (the track starts late) and a media edit from 0. Only values change, so the file
// keeps its layout and its chunk offsets.
#include <cstddef>
#include <cstdint>
#include <string>

namespace wrecordfile {

// In a whole "moov" box: the track `trackId`'s edit list of an empty edit and a media
// edit from 0 becomes an empty edit longer by `samples` (at `sampleRate`) and a media
// edit starting that far in, as long as before less the skipped part. False, and the
// bytes untouched, when the box does not hold that shape.
bool TrimTrackStartInMovie(uint8_t* moov, size_t size, uint32_t trackId, uint32_t samples, uint32_t sampleRate);

// The same on the top-level "moov" of a file, rewritten in place.
bool TrimTrackStartInFile(const std::string& path, uint32_t trackId, uint32_t samples, uint32_t sampleRate);

}  // namespace wrecordfile
