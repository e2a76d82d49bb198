#pragma once
// The three requests of the link to the recording and live-push assistant whose content
// is more than a field or two: start a screen recording (4096), create the mixing
// context (4100) and set a live push's output (4103) with the place of every video input
// on the output canvas. Each fills the command element it is handed (nothing for null);
// the caller prints and sends it. Plain functions: no state, any thread.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <string>

#include "Sonvix/waudiofilter/PcmFormat.h"
#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

struct ScreenRecordParam {
  int32_t nSize = 0;
  int32_t nHasVideo = 0;
  int32_t nProfile = 0;
  int32_t nClipUponWnd = 0;
  int32_t nCapWnd = 0;  // window handle
  int32_t nCapLeft = 0;
  int32_t nCapTop = 0;
  int32_t nCapWidth = 0;
  int32_t nCapHeight = 0;
  int32_t nVideoFrameRate = 0;
  int32_t nVideoBitrate = 0;
  int32_t nHasAudio = 0;
  int32_t nAudioSampleRate = 0;
  int32_t nAudioChannels = 0;
  int32_t nBitsPerSample = 0;
  int32_t nAudioBitrate = 0;
  int32_t nMP4 = 0;
};

// One video input of a live push. Media type 2 with a media id other than 240 is a
// camera of the grid; type 2 with 240, and types 3, 5 and 6, are shares.
struct LiveVideoInput {
  uint8_t bMediaType = 0;
  uint8_t bMediaID = 0;
  uint32_t dwUserID = 0;
  uint32_t dwSortKey = 0;
  uint32_t dwInput = 0;  // the assistant's input handle
};

struct LayoutRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const LayoutRect&) const = default;
};

// The room's record settings as the screen recording reads them.
struct ScreenRecordSettings {
  int32_t nMode = 0;     // 2 MP4 through the assistant, 3 local video file, 4 local audio file
  int32_t nQuality = 1;  // 1 to 3; any other counts as 1
  int32_t nProfile = 0;
  int32_t nCaptureArea = 0;  // 1 the whole screen, 3 the rectangle below
  int32_t nCapLeft = 0;
  int32_t nCapTop = 0;
  int32_t nCapWidth = 0;
  int32_t nCapHeight = 0;
  int32_t nClipUponWnd = 0;
  int32_t nCapWnd = 0;
};

// The parameter record of a screen recording: what the settings ask for, the primary
// screen's size for a whole-screen capture and the meeting audio's format (none: no
// audio).
ScreenRecordParam MakeScreenRecordParam(const ScreenRecordSettings& settings, const WAVEFORMATEX* audio,
                                        int32_t screenWidth, int32_t screenHeight);

// The type an input has among the assistant's inputs: type 1 with media id 240 is 4,
// type 1 with 253 is 7, type 2 with 240 is 5; every other keeps its type byte.
uint8_t LogicalMediaType(uint8_t mediaType, uint8_t mediaId);

// Record paths of 260 bytes or more in UTF-8 go out as an empty RecordPath.
void BuildScreenRecordCmd(TiXmlElement* cmd, const ScreenRecordParam& param, const std::wstring& recordPath);
void BuildCreateContextCmd(TiXmlElement* cmd, const WAVEFORMATEX& format);
// layoutFlag 1: every input fills the canvas. Without settings nothing is written.
void BuildOutputParamCmd(TiXmlElement* cmd, int32_t contextId, const std::list<uint32_t>& audioInputs,
                         const std::list<LiveVideoInput>& videoInputs, int32_t layoutFlag, bool hasAudioStream,
                         const LiveOutputSettings* settings);

// The place of picture `index` of an overlay layout on a width x height canvas: index 0
// is the main picture, the others small pictures of a fifth of the canvas along one
// edge. Past the fifth they continue in a second row or column beside the first, so
// none leaves the canvas.
LayoutRect GetOverlayLayoutRect(uint32_t index, const LiveLayout& layout, int32_t width, int32_t height);
inline LayoutRect CalcLayoutRect(uint32_t index, const LiveLayout& layout, int32_t width, int32_t height) {
  return GetOverlayLayoutRect(index, layout, width, height);
}

}  // namespace meetingcore
