/*
 * Fills a MediaDataDesc for each frame of one booked stream and passes it on with the payload
 * through DeliverMediaData. AddInputStream gives this object to the protocol as the stream's sink,
 * and from then on the protocol calls back into OnMediaData, SetSyncTimer and ResetRawFrameCount.
 * The clock pointer and the raw-picture counter are atomics, so those calls need no lock here.
 */
#include "windows/assistant/streammanager/KQInput.h"

#include "Sonvix/WVideo/IVideoFrameParser.h"
#include "base/wtypes.h"
#include "windows/assistant/AssistantLog.h"

namespace streammanager {

namespace {
constexpr uint32_t kCodedHeaderSize = 8;
}  // namespace

using kelpdesk::AssistantLog;

KQInput::KQInput(int32_t contextHandle, uint32_t inputHandle, std::shared_ptr<KQProtocol> protocol,
                 const MediaInputDesc& desc, uint32_t (*tick)())
    : Input(inputHandle), m_contextHandle(contextHandle), m_protocol(std::move(protocol)), m_desc(desc), m_tick(tick) {
  if (!m_protocol) AssistantLog("KQInput::KQInput, Create KQInput failed.\n");
}

KQInput::~KQInput() {
  AssistantLog("KQInput::~KQInput, Destroy kq input: %d, context: %d.\n", GetInputHandle(), m_contextHandle);
}

uint16_t KQInput::AddInputStream() {
  if (!m_protocol) return KQProtocol::kNoInput;
  // The protocol keeps a plain pointer to this object, so RemoveInputStream has to run before the
  // object goes.
  return m_protocol->AddInputStream(&m_desc, this);
}

void KQInput::RemoveInputStream() {
  if (m_protocol) m_protocol->RemoveInputStream(&m_desc);
}

int32_t KQInput::OnMediaData(uint8_t mediaKind, const uint8_t* data, uint32_t length, uint16_t sizeLow,
                             uint16_t sizeHigh) {
  MediaDataDesc d;
  switch (mediaKind) {
    case 1:
      d.mediaType = 1;
      d.timeStamp = m_tick();
      d.key = 1;
      break;
    case 2:
    case 5: {
      // The reader passed only frames that hold their header and extension bytes; an
      // input fed from elsewhere is checked again.
      if (data == nullptr || length < kCodedHeaderSize) return 0;
      const CodedFrameHeader header = CodedFrameHeader::Read(data);
      // The top three bits of the 64-bit word count the extension bytes, 0 to 7: with 5 of them
      // the payload starts at byte 13.
      const uint32_t extension = static_cast<uint32_t>(header.word >> 61);
      if (length < kCodedHeaderSize + extension) return 0;
      d.mediaType = mediaKind;
      d.codecId = static_cast<uint8_t>(header.CodecId());
      d.key = header.Key() ? 1 : 0;
      // The header gives the sides in units of eight pixels, so 80 by 60 becomes 640 by 480.
      d.width = static_cast<uint16_t>(header.Width8() * 8);
      d.height = static_cast<uint16_t>(header.Height8() * 8);
      d.timeStamp = header.Tick();
      data += kCodedHeaderSize + extension;
      length -= kCodedHeaderSize + extension;
      break;
    }
    case 3:
    case 6:
      d.mediaType = mediaKind;
      d.format = kFourccI420;
      d.width = sizeLow;
      d.height = sizeHigh;
      d.timeStamp = m_tick();
      // fetch_add returns the count before this picture: pictures 0, 3 and 6 are keys, and so is
      // the first one after a reset.
      d.key = m_rawFrames.fetch_add(1) % 3 == 0 ? 1 : 0;
      break;
    default:
      return 0;
  }
  DeliverMediaData(d, data, length);
  return 0;
}

int32_t KQInput::SetSyncTimer(IPlaySyncTime* clock) {
  if (clock == nullptr) {
    AssistantLog("KQInput SetSyncTimer failed.\n");
    return E_FAIL;
  }
  m_clock.store(clock);
  return 0;
}

int32_t KQInput::ResetRawFrameCount() {
  m_rawFrames.store(0);
  return 0;
}

}  // namespace streammanager
