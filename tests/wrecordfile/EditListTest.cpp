/*
 * Builds small MP4 movie headers byte by byte and checks how TrimTrackStartInMovie patches a
 * track's edit list in place. Box, Header, EditList and Movie nest the bytes from the inside out,
 * so a test can compare the patched buffer with one built straight from the edits it expects.
 * Refused tables must come back unchanged, and cut or hollow movies must be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Sonvix/WRecordFile/Mp4EditList.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Edit = std::pair<int64_t, int64_t>;  // duration, media time

// Appends the low bytes of value, highest first: 1000 in 4 bytes becomes 00 00 03 E8. A media time
// of -1 stays all ones at either width.
void Put(Bytes& out, uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes Box(const char* type, const Bytes& body) {
  Bytes out;
  // The size field counts its own 8-byte header, so an empty body gives 8.
  Put(out, body.size() + 8, 4);
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A header box of version 0 whose time scale (or track id) sits after two 32-bit times.
Bytes Header(const char* type, uint32_t value) {
  Bytes body(12, 0);
  Put(body, value, 4);
  body.resize(body.size() + 8, 0);
  return Box(type, body);
}

Bytes EditList(int version, const std::vector<Edit>& edits) {
  Bytes body{static_cast<uint8_t>(version), 0, 0, 0};
  Put(body, edits.size(), 4);
  // Version 1 widens the duration and the media time but not the rate, which stays at 4 bytes.
  const int wide = version == 1 ? 8 : 4;
  for (const Edit& edit : edits) {
    Put(body, static_cast<uint64_t>(edit.first), wide);
    Put(body, static_cast<uint64_t>(edit.second), wide);
    Put(body, 0x00010000, 4);
  }
  return Box("edts", Box("elst", body));
}

// A movie at 1000 ticks a second with one 48 kHz track.
Bytes Movie(uint32_t trackId, int version, const std::vector<Edit>& edits) {
  const Bytes trak = Box("trak", Concat({Header("tkhd", trackId), EditList(version, edits),
                                         Box("mdia", Header("mdhd", 48000))}));
  return Box("moov", Concat({Header("mvhd", 1000), trak}));
}

TEST(Mp4EditList, AnEmptyEditGrowsByThePrimingAndTheMediaStartsAfterIt) {
  // 1,024 samples at 48 kHz: 21 movie ticks (of 1 ms), 1,024 media ticks.
  struct Case {
    const char* what;
    uint32_t trackId;
    int version;
    std::vector<Edit> edits;
    bool trimmed;
    std::vector<Edit> after;
  };
  // The priming is 1024 * 1000 / 48000 = 21 whole movie ticks. 500 grows to 521 and 3000 shrinks
  // to 2979, so the track still lasts 3500 ticks. An edit of 20 ticks cannot give up 21 and is
  // refused.
  const Case cases[] = {
      {"waits, then plays from 0", 2, 0, {{500, -1}, {3000, 0}}, true, {{521, -1}, {2979, 1024}}},
      {"64-bit entries", 2, 1, {{500, -1}, {3000, 0}}, true, {{521, -1}, {2979, 1024}}},
      {"another track", 3, 0, {{500, -1}, {3000, 0}}, false, {}},
      {"one edit only", 2, 0, {{3000, 0}}, false, {}},
      {"already skips", 2, 0, {{500, -1}, {3000, 1024}}, false, {}},
      {"shorter than the priming", 2, 0, {{500, -1}, {20, 0}}, false, {}},
  };
  for (const Case& c : cases) {
    // The movie's one track has id 2 throughout, so asking for track 3 finds nothing to patch.
    Bytes movie = Movie(2, c.version, c.edits);
    const Bytes before = movie;
    EXPECT_EQ(wrecordfile::TrimTrackStartInMovie(movie.data(), movie.size(), c.trackId, 1024, 48000), c.trimmed)
        << c.what;
    EXPECT_EQ(movie, c.trimmed ? Movie(2, c.version, c.after) : before) << c.what;
  }
  // Cut anywhere, the box is refused without a read past its end (ASan watches).
  const Bytes whole = Movie(2, 0, {{500, -1}, {3000, 0}});
  for (size_t size = 0; size < whole.size(); ++size) {
    // A copy of just the cut bytes puts the end of the buffer at the cut, where one byte too many
    // is noticed.
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
    EXPECT_FALSE(wrecordfile::TrimTrackStartInMovie(cut.data(), cut.size(), 2, 1024, 48000)) << size;
  }
}

TEST(Mp4EditList, AnEmptyHeaderBoxAtTheEndIsRefusedWithoutAReadPastIt) {
  // Whole boxes, the last of each an empty header: its version byte would lie past the
  // buffer (ASan watches).
  const Bytes edits = EditList(0, {{500, -1}, {3000, 0}});
  // Each movie gets one header further before the hollow one: mvhd, then tkhd, then mdhd.
  const Bytes movies[] = {
      Box("moov", Box("mvhd", {})),
      Box("moov", Concat({Header("mvhd", 1000), Box("trak", Box("tkhd", {}))})),
      Box("moov", Concat({Header("mvhd", 1000), Box("trak", Concat({Header("tkhd", 2), edits,
                                                                     Box("mdia", Box("mdhd", {}))}))})),
  };
  for (const Bytes& movie : movies) {
    Bytes copy = movie;
    EXPECT_FALSE(wrecordfile::TrimTrackStartInMovie(copy.data(), copy.size(), 2, 1024, 48000));
    EXPECT_EQ(copy, movie);
  }
}

}  // namespace
