/*
 * Cuts an H.264 or H.265 byte stream into single frames, each behind an 8-byte header.
 * SetCodecType comes first, since input for an unset codec is refused. InputData appends bytes and
 * returns true once a whole frame is held, GetFrame fills in the header and lends out the buffer,
 * and RemoveFrame drops that frame and keeps the bytes after it. Those are examined at the next
 * InputData, not by RemoveFrame itself.
 */
#include "Sonvix/WVideo/VideoFrameParser.h"

#include <algorithm>
#include <climits>

#include "Sonvix/WVideo/VideoBitstream.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"

namespace videotools {

namespace {

constexpr const char* kParserSource = "Sonvix/WVideo/VideoFrameParser";
constexpr uint32_t kH264 = WVideo::MakeFourCC('H', '2', '6', '4');
constexpr uint32_t kH265 = WVideo::MakeFourCC('H', '2', '6', '5');
constexpr int kSpsSearchBytes = 200;

// The search functions take an int, in which a length above INT_MAX would turn negative.
int SearchLength(uint32_t bytes) { return int(std::min<uint32_t>(bytes, INT_MAX)); }

}  // namespace

VideoFrameParser::VideoFrameParser(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("VideoFrameParser", outer, factory) {
  m_buffer.reserve(kReservedBytes);
}

HRESULT VideoFrameParser::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IVideoFrameParser) {
    *out = static_cast<IVideoFrameParser*>(this);
    AddRef();
    return S_OK;
  }
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// Any type but H.265 yields 3, even before a type is set; InputData keeps such a parser from
// taking bytes.
uint32_t VideoFrameParser::CodecId() const { return m_fourcc == kH265 ? 9 : 3; }

uint64_t VideoFrameParser::InitialHeader() const { return CodedFrameHeader::Make(CodecId(), false, 0, 0, 0).word; }

void VideoFrameParser::ReserveHeader() {
  m_buffer.insert(m_buffer.begin(), kHeaderBytes, 0);
  CodedFrameHeader{InitialHeader()}.Write(m_buffer.data());
}

// Called with m_parseLock held. The picture size is kept, so frames after a dropped one can still
// carry it; SetCodecType clears the size itself.
void VideoFrameParser::Empty() {
  m_buffer.clear();
  m_frameEnd = 0;
  m_scanFrom = 0;
  m_sliceSearchFrom = kHeaderBytes;
  m_sliceFound = false;
  m_complete = false;
  m_key = false;
  m_skipToStartCode = false;
}

HRESULT VideoFrameParser::SetCodecType(uint32_t fourcc) {
  WBASELIB::WAutoLock guard(&m_parseLock);
  m_fourcc = fourcc;
  Empty();
  m_width = 0;
  m_height = 0;
  return 0;
}

bool VideoFrameParser::FindFirstSlice() {
  static constexpr int kH264Slices[] = {1, 5};
  static constexpr int kH265Slices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21};
  // The last 3 bytes wait for more. The search goes on where the last one ended, less a
  // start code's length: every NAL unit before that was looked at and is no slice, so a
  // sender cannot make each call scan all it has sent so far.
  const int searchEnd = int(m_buffer.size()) - 3;
  const int searchFrom = int(m_sliceSearchFrom);
  const int searchLength = searchEnd - searchFrom;
  if (searchLength <= 0) return false;
  const uint8_t* from = m_buffer.data() + searchFrom;
  int offset = 0;
  int type = -1;
  if (m_fourcc == kH264) {
    type = H264_FindNalOfTypes(from, searchLength, kH264Slices, 2, &offset);
    m_key = type == 5;
  } else {
    type = HEVC_FindNalOfTypes(from, searchLength, kH265Slices, 16, &offset);
    // Types 16 to 21 are the H.265 random access pictures, as type 5 is the IDR slice in H.264. A
    // failed search gives a negative type and so no key.
    m_key = type >= 16;
  }
  if (type < 0) {
    // With 1008 bytes held the search ended at 1005 and resumes at 1002. The maximum keeps the
    // position from moving back into the header.
    m_sliceSearchFrom = uint32_t(std::max(searchFrom, searchEnd - 3));
    return false;
  }
  m_frameEnd = uint32_t(searchFrom + offset);
  m_scanFrom = m_frameEnd;
  return true;
}

bool VideoFrameParser::InputData(const uint8_t* data, uint32_t length) {
  if (!data || length < 3) return false;
  WBASELIB::WAutoLock guard(&m_parseLock);
  if (m_fourcc != kH264 && m_fourcc != kH265) return false;
  if (m_skipToStartCode) {
    int at = 0;
    if (!FindStartCode(data, SearchLength(length), &at)) return false;
    data += at;
    length -= uint32_t(at);
    m_skipToStartCode = false;
  }
  if (m_buffer.empty()) ReserveHeader();
  // Summed in 64 bits, so a huge length cannot wrap below the limit.
  if (uint64_t(m_buffer.size()) + length > kMaxBufferBytes) {
    WVideo_Log(kParserSource, __LINE__, "VideoFrameParser: frame over %u bytes dropped.\n", kMaxBufferBytes);
    Empty();
    int at = 0;
    if (!FindStartCode(data, SearchLength(length), &at) || uint64_t(length - uint32_t(at)) + kHeaderBytes > kMaxBufferBytes) {
      // Set after Empty, which clears this flag. Later input is then ignored up to its first start
      // code.
      m_skipToStartCode = true;
      return false;
    }
    data += at;
    length -= uint32_t(at);
    ReserveHeader();
  }
  m_buffer.insert(m_buffer.end(), data, data + length);
  const uint32_t fill = uint32_t(m_buffer.size());

  if (!m_sliceFound) {
    m_sliceFound = FindFirstSlice();
    if (!m_sliceFound) m_frameEnd = fill - 3;
  }
  if (!m_sliceFound || m_frameEnd >= fill) return false;
  // Bytes that arrive while a finished frame waits are only stored; its end must not move before
  // RemoveFrame.
  if (m_complete) return true;
  int at = 0;
  if (FindStartCode(m_buffer.data() + m_scanFrom, int(fill - m_scanFrom), &at)) {
    m_complete = true;
    m_frameEnd = m_scanFrom + uint32_t(at);
  } else {
    m_scanFrom = std::max(m_scanFrom, fill - 2);  // a start code may begin in the last two bytes
  }
  return m_complete;
}

// Does not consume the frame, so a repeated call returns it again with a new time in the header.
// The pointer leads into m_buffer itself and holds only until a call changes the buffer. The
// length includes the header.
bool VideoFrameParser::GetFrame(uint8_t** data, uint32_t* length) {
  if (!data || !length) return false;
  WBASELIB::WAutoLock guard(&m_parseLock);
  if (!m_sliceFound || !m_complete) return false;
  if (m_key) {
    const uint8_t* from = m_buffer.data() + kHeaderBytes;
    const int bytes = std::min(kSpsSearchBytes, int(m_frameEnd - kHeaderBytes));
    int width = 0;
    int height = 0;
    if (m_fourcc == kH265) {
      HEVC_ParseSpsSize(from, bytes, &width, &height);
    } else {
      H264_ParseSpsSize(from, bytes, &width, &height);
    }
    // Without a readable size in its first 200 bytes, a key frame keeps the last known one, as
    // other frames do.
    if (width * height != 0) {
      m_width = width;
      m_height = height;
    }
  }
  CodedFrameHeader::Make(CodecId(), m_key, uint32_t(m_width), uint32_t(m_height), WBASELIB::WGetTickCount())
      .Write(m_buffer.data());
  *data = m_buffer.data();
  *length = m_frameEnd;
  return true;
}

bool VideoFrameParser::RemoveFrame(uint32_t length) {
  if (length == 0) return false;
  WBASELIB::WAutoLock guard(&m_parseLock);
  // The length has to be the one GetFrame gave, so a stale call removes nothing. With 9000 bytes
  // held and a frame end of 5300, 5292 bytes go and 3708 stay, header included.
  if (!m_complete || length != m_frameEnd) return false;
  m_buffer.erase(m_buffer.begin() + kHeaderBytes, m_buffer.begin() + m_frameEnd);
  CodedFrameHeader{InitialHeader()}.Write(m_buffer.data());
  m_frameEnd = 0;
  m_scanFrom = 0;
  m_sliceSearchFrom = kHeaderBytes;
  m_sliceFound = false;
  m_complete = false;
  m_key = false;
  return true;
}

uint32_t VideoFrameParser::GetBufferedLength() {
  WBASELIB::WAutoLock guard(&m_parseLock);
  return uint32_t(m_buffer.size());
}

}  // namespace videotools
