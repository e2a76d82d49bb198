/*
 * Makes playback of one MP4 track skip a given number of samples at its start by changing values
 * in its edit list. The file version walks the top-level boxes, loads the whole moov, passes it to
 * the in-memory version and writes the same number of bytes back at the same offset. The in-memory
 * version descends from moov to elst with Child, picks up both time scales on the way and converts
 * the sample count into each. TrimEdits makes all its checks before its first write, so a refusal
 * leaves the buffer as it was.
 */
#include "Sonvix/WRecordFile/Mp4EditList.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace wrecordfile {

namespace {

// A moov of a long recording is a few megabytes; anything past this is not ours.
constexpr uint64_t kMaxMovieBytes = 256ull << 20;

// Box fields are big-endian; building the value from bytes works on any host and at any alignment.
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

uint64_t Read64(const uint8_t* p) { return static_cast<uint64_t>(Read32(p)) << 32 | Read32(p + 4); }

void Write32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void Write64(uint8_t* p, uint64_t v) {
  Write32(p, static_cast<uint32_t>(v >> 32));
  Write32(p + 4, static_cast<uint32_t>(v));
}

// Both offsets count from the start of the buffer, not of the parent, so a Box can be passed back
// to Child as the next range.
struct Box {
  size_t body;  // first byte after the header
  size_t end;
};

// The first child of `type` among the boxes in [begin, end).
std::optional<Box> Child(const uint8_t* data, size_t begin, size_t end, const char* type) {
  size_t at = begin;
  while (end - at >= 8) {
    uint64_t size = Read32(data + at);
    size_t header = 8;
    // A size of 1 announces a 64-bit size after the type, hence the 16-byte header; 0 means the
    // box runs to the end of the range.
    if (size == 1) {
      if (end - at < 16) return std::nullopt;
      size = Read64(data + at + 8);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    // A size below its own header would stall the walk, and one past the range would reach outside
    // it. Comparing with what is left avoids an overflow in at + size.
    if (size < header || size > end - at) return std::nullopt;
    if (std::memcmp(data + at + 4, type, 4) == 0) return Box{at + header, at + static_cast<size_t>(size)};
    at += static_cast<size_t>(size);
  }
  return std::nullopt;
}

// The time scale of an mvhd or mdhd body; 0 when it is too short.
uint32_t TimeScale(const uint8_t* data, const Box& box) {
  if (box.end == box.body) return 0;  // no version byte
  // Version 1 has two 64-bit times after the 4 version and flag bytes (4 + 16 = 20), version 0 two
  // 32-bit ones (4 + 8 = 12).
  const size_t offset = data[box.body] == 1 ? 20 : 12;
  if (box.end - box.body < offset + 4) return 0;
  return Read32(data + box.body + offset);
}

std::optional<uint32_t> TrackId(const uint8_t* data, const Box& tkhd) {
  if (tkhd.end == tkhd.body) return std::nullopt;
  const size_t offset = data[tkhd.body] == 1 ? 20 : 12;
  if (tkhd.end - tkhd.body < offset + 4) return std::nullopt;
  return Read32(data + tkhd.body + offset);
}

// Rounds to the nearest tick: 1024 samples at 48000 in a scale of 1000 give (1024000 + 24000) /
// 48000 = 21. `from` must not be 0.
uint64_t Rescale(uint32_t value, uint32_t to, uint32_t from) {
  return (static_cast<uint64_t>(value) * to + from / 2) / from;  // both below 2^32: no overflow
}

bool TrimEdits(uint8_t* data, const Box& elst, uint64_t movieTicks, uint64_t mediaTicks) {
  if (elst.end - elst.body < 8) return false;
  const bool wide = data[elst.body] == 1;
  const size_t entryBytes = wide ? 20 : 12;
  if (Read32(data + elst.body + 4) != 2 || elst.end - elst.body < 8 + 2 * entryBytes) return false;
  uint8_t* empty = data + elst.body + 8;
  uint8_t* media = empty + entryBytes;
  if (wide) {
    // A media time of -1 marks an empty edit; the media edit must still start at 0, so a list
    // already trimmed is refused.
    if (static_cast<int64_t>(Read64(empty + 8)) != -1 || Read64(media + 8) != 0) return false;
    const uint64_t duration = Read64(media);
    if (duration <= movieTicks) return false;
    // With 21 movie ticks and 1024 media ticks, an empty edit of 50 and a media edit of 5000 from
    // 0 become 71 and 4979 from 1024; the sum stays 5050.
    Write64(empty, Read64(empty) + movieTicks);
    Write64(media, duration - movieTicks);
    Write64(media + 8, mediaTicks);
    return true;
  }
  if (static_cast<int32_t>(Read32(empty + 4)) != -1 || Read32(media + 4) != 0) return false;
  const uint32_t duration = Read32(media);
  const uint64_t emptyDuration = Read32(empty) + movieTicks;
  if (duration <= movieTicks || emptyDuration > UINT32_MAX || mediaTicks > INT32_MAX) return false;
  Write32(empty, static_cast<uint32_t>(emptyDuration));
  Write32(media, static_cast<uint32_t>(duration - movieTicks));
  Write32(media + 4, static_cast<uint32_t>(mediaTicks));
  return true;
}

}  // namespace

bool TrimTrackStartInMovie(uint8_t* moov, size_t size, uint32_t trackId, uint32_t samples, uint32_t sampleRate) {
  if (!moov || sampleRate == 0) return false;
  const auto root = Child(moov, 0, size, "moov");
  if (!root) return false;
  const auto mvhd = Child(moov, root->body, root->end, "mvhd");
  const uint32_t movieScale = mvhd ? TimeScale(moov, *mvhd) : 0;
  if (movieScale == 0) return false;
  for (size_t at = root->body; at < root->end;) {
    const auto trak = Child(moov, at, root->end, "trak");
    if (!trak) return false;
    at = trak->end;
    const auto tkhd = Child(moov, trak->body, trak->end, "tkhd");
    if (!tkhd || TrackId(moov, *tkhd) != trackId) continue;
    const auto mdia = Child(moov, trak->body, trak->end, "mdia");
    const auto mdhd = mdia ? Child(moov, mdia->body, mdia->end, "mdhd") : std::nullopt;
    const uint32_t mediaScale = mdhd ? TimeScale(moov, *mdhd) : 0;
    const auto edts = Child(moov, trak->body, trak->end, "edts");
    const auto elst = edts ? Child(moov, edts->body, edts->end, "elst") : std::nullopt;
    if (mediaScale == 0 || !elst) return false;
    // Edit durations count in the movie's scale but the media start in the track's own, so the
    // samples are converted twice.
    return TrimEdits(moov, *elst, Rescale(samples, movieScale, sampleRate), Rescale(samples, mediaScale, sampleRate));
  }
  return false;
}

bool TrimTrackStartInFile(const std::string& path, uint32_t trackId, uint32_t samples, uint32_t sampleRate) {
  FILE* file = std::fopen(path.c_str(), "r+b");
  if (!file) return false;
  bool trimmed = false;
  uint64_t at = 0;
  for (;;) {
    uint8_t head[16];
    if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(head, 1, 8, file) != 8) break;
    uint64_t size = Read32(head);
    if (size == 1) {
      if (std::fread(head + 8, 1, 8, file) != 8) break;
      size = Read64(head + 8);
    }
    if (size < 8) break;  // 0 runs to the end: the moov comes first in these files
    if (std::memcmp(head + 4, "moov", 4) == 0) {
      if (size > kMaxMovieBytes) break;
      std::vector<uint8_t> moov(static_cast<size_t>(size));
      if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
          std::fread(moov.data(), 1, moov.size(), file) != moov.size()) {
        break;
      }
      if (!TrimTrackStartInMovie(moov.data(), moov.size(), trackId, samples, sampleRate)) break;
      // The seek goes back to the box's start and is also required between reading and writing the
      // same stream.
      trimmed = std::fseek(file, static_cast<long>(at), SEEK_SET) == 0 &&
                std::fwrite(moov.data(), 1, moov.size(), file) == moov.size();
      break;
    }
    at += size;
  }
  // Buffered bytes may fail to reach the file only here, so a failed close cancels the success.
  if (std::fclose(file) != 0) trimmed = false;
  return trimmed;
}

}  // namespace wrecordfile
