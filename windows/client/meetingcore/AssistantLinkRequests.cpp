/*
 * Turns settings, audio formats and a list of video inputs into the commands 4096, 4100 and 4103.
 * MakeScreenRecordParam condenses the record settings into a flat record, which
 * BuildScreenRecordCmd writes out field by field. BuildOutputParamCmd goes through the video
 * inputs twice: first to count cameras and look for shares, then to write each input with its
 * place. That place comes from Grid or GetOverlayLayoutRect, both fed with canvas sides clamped to
 * 0 to 65535. Nothing is kept between calls.
 */
#include "windows/client/meetingcore/AssistantLinkRequests.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/WXmlParser.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"

namespace meetingcore {
namespace {

constexpr size_t kRecordPathBytes = 260;  // the assistant's path buffer, terminator included
constexpr float kWideRatio = 1.7777778f;  // 16:9
// Goes with the division by five in GetOverlayLayoutRect: five pictures of a fifth each fill one
// edge, so the two must change together.
constexpr uint32_t kSmallPicturesPerLine = 5;
constexpr int32_t kMaxCanvasSide = 65535;

// TinyXML inserts a copy of the temporary element and returns that copy, which the parent owns.
// Fill the returned element and never delete it; null means the insertion failed.
TiXmlElement* AppendRequestGroup(TiXmlElement* parent, const char* name) {
  TiXmlNode* node = parent->InsertEndChild(TiXmlElement(name));
  return node ? node->ToElement() : nullptr;
}

void AddRequestInt(TiXmlElement* parent, const char* name, int32_t value) { WXmlParser_AddIntValue(parent, name, value); }

bool AddColour(TiXmlElement* input, const char* name, int32_t red, int32_t green, int32_t blue) {
  TiXmlElement* colour = AppendRequestGroup(input, name);
  if (!colour) return false;
  AddRequestInt(colour, "Red", red);
  AddRequestInt(colour, "Green", green);
  AddRequestInt(colour, "Blue", blue);
  return true;
}

// A canvas side as the configuration may hold it, kept where the place arithmetic
// cannot overflow.
int32_t CanvasSide(int32_t side) { return std::clamp(side, 0, kMaxCanvasSide); }

// A single input of this kind moves the whole output to the share layout, and each one also gets
// the other crop mode.
bool IsSpecial(const LiveVideoInput& v) {
  return (v.bMediaType == 2 && v.bMediaID == 240) || v.bMediaType == 3 || v.bMediaType == 5 || v.bMediaType == 6;
}

bool IsGridCamera(const LiveVideoInput& v) { return v.bMediaType == 2 && v.bMediaID != 240; }

// The input's code and crop flag.
void Classify(const LiveVideoInput& v, int32_t* code, int32_t* crop) {
  *code = LogicalMediaType(v.bMediaType, v.bMediaID);
  *crop = IsSpecial(v) ? 1 : 0;
}

// Rows and columns of the grid for `cells` cameras, their 16:9 size, and where the
// grid and its last row start.
struct Grid {
  uint32_t rows = 1;
  uint32_t columns = 1;
  float cellWidth = 0;
  float cellHeight = 0;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  uint32_t lastRowCells = 0;
  bool shortLastRow = false;
  int32_t lastRowX = 0;

  // Takes the smallest near-square grid that holds all cells: 5 cells give a root of 2, so 2 rows
  // and 3 columns; 7 do not fit 2 x 3 and get 3 x 3. On 1280 x 720, 5 cells are about 426.7 x 240
  // each, offsetY is 120, and the last row of 2 starts at x 213.
  Grid(uint32_t cells, int32_t width, int32_t height) {
    if (cells > 0) {
      rows = uint32_t(std::sqrt(double(cells)));
      columns = rows;
      if (rows * rows < cells) columns = rows + 1;
      if (rows * columns < cells) rows = rows + 1;
    }
    cellWidth = float(width) / float(columns);
    cellHeight = cellWidth / kWideRatio;
    // Cells sized by the width may be too tall together; then the height decides and the spare
    // room goes left and right. One cell on 1000 x 500 would be 562 high, so it becomes 500 high
    // and about 889 wide with offsetX 55. Only one of the two offsets is ever set.
    if (float(rows) * cellHeight > float(height)) {
      cellHeight = float(height) / float(rows);
      cellWidth = cellHeight * kWideRatio;
      offsetX = int32_t((float(width) - float(columns) * cellWidth) * 0.5f);
    } else {
      offsetY = int32_t((float(height) - float(rows) * cellHeight) * 0.5f);
    }
    // The rows before the last always hold fewer than all cells, so this unsigned subtraction
    // cannot wrap; with no cells it is 0 - 0.
    lastRowCells = cells - (rows - 1) * columns;
    // Without cameras there is no last row to centre: the one cell starts at the left.
    shortLastRow = lastRowCells > 0 && lastRowCells < columns;
    if (shortLastRow) lastRowX = int32_t((float(width) - float(lastRowCells) * cellWidth) * 0.5f);
  }

  // The right and bottom sides build on the already truncated left and top, so rounding leaves a
  // gap of a pixel rather than an overlap: in the 5-cell example, index 1 spans 426 to 852 and
  // index 2 starts at 853. Index 3 is the first of the short last row and gets 213, 360, 639, 600.
  LayoutRect Cell(uint32_t index) const {
    const uint32_t column = index % columns, row = index / columns;
    const bool inShortLastRow = shortLastRow && index >= (rows - 1) * columns;
    LayoutRect rect;
    rect.left = int32_t(float(inShortLastRow ? lastRowX : offsetX) + float(column) * cellWidth);
    rect.right = int32_t(float(rect.left) + cellWidth);
    rect.top = int32_t(float(row) * cellHeight + float(offsetY));
    rect.bottom = int32_t(float(rect.top) + cellHeight);
    return rect;
  }
};

}  // namespace

// Different inputs can share a code: media type 5 and type 2 with id 240 both give 5. IsSpecial
// therefore works on the raw fields, not on this result.
uint8_t LogicalMediaType(uint8_t mediaType, uint8_t mediaId) {
  if (mediaType == 1 && mediaId == 240) return 4;
  if (mediaType == 1 && mediaId == 253) return 7;
  if (mediaType == 2 && mediaId == 240) return 5;
  return mediaType;
}

ScreenRecordParam MakeScreenRecordParam(const ScreenRecordSettings& settings, const WAVEFORMATEX* audio,
                                        int32_t screenWidth, int32_t screenHeight) {
  ScreenRecordParam p;
  // The size in bytes of ScreenRecordParam, 17 fields of 4 bytes; it has to follow when a field is
  // added or removed.
  p.nSize = 68;
  p.nHasVideo = settings.nMode == 2 || settings.nMode == 3 ? 1 : 0;
  p.nProfile = settings.nProfile;
  p.nClipUponWnd = settings.nClipUponWnd;
  p.nCapWnd = settings.nCapWnd;
  // For the whole screen, left and top stay 0. Any area other than 1 and 3 leaves the complete
  // rectangle at 0.
  if (settings.nCaptureArea == 1) {
    p.nCapWidth = screenWidth;
    p.nCapHeight = screenHeight;
  } else if (settings.nCaptureArea == 3) {
    p.nCapLeft = settings.nCapLeft;
    p.nCapTop = settings.nCapTop;
    p.nCapWidth = settings.nCapWidth;
    p.nCapHeight = settings.nCapHeight;
  }
  switch (settings.nQuality) {
    case 2:
      p.nVideoFrameRate = 10;
      p.nVideoBitrate = 1000000;
      break;
    case 3:
      p.nVideoFrameRate = 15;
      p.nVideoBitrate = 1500000;
      break;
    default:
      p.nVideoFrameRate = 6;
      p.nVideoBitrate = 500000;
      break;
  }
  if (audio) {
    p.nHasAudio = 1;
    p.nAudioSampleRate = int32_t(audio->nSamplesPerSec);
    p.nAudioChannels = audio->nChannels;
    p.nBitsPerSample = audio->wBitsPerSample;
    // Only the sample rate decides, not the channel count: 44100 gives 32000, 48000 gives 64000.
    p.nAudioBitrate = audio->nSamplesPerSec < 48000 ? 32000 : 64000;
  }
  // Mode 3 has video as well, but only mode 2 asks for MP4.
  p.nMP4 = settings.nMode == 2 ? 1 : 0;
  return p;
}

LayoutRect GetOverlayLayoutRect(uint32_t index, const LiveLayout& layout, int32_t width, int32_t height) {
  const int32_t W = CanvasSide(width), H = CanvasSide(height);
  const int32_t w5 = int32_t(uint32_t(W) / 5u), h5 = int32_t(uint32_t(H) / 5u);
  // Type 1 keeps the rightmost fifth free for the first line of small pictures; in the other types
  // they lie over a main picture that fills the canvas.
  if (index == 0) return {0, 0, layout.nType == 1 ? W - w5 : W, H};
  const uint32_t k = index - 1;
  // Five small pictures to a line; the next ones take the line beside it, inward.
  const int32_t pos = int32_t(k % kSmallPicturesPerLine);
  const int32_t line = int32_t((k / kSmallPicturesPerLine) % kSmallPicturesPerLine);
  enum Edge { kRightFromTop, kLeftFromBottom, kTopFromLeft, kBottomFromRight, kTopFromRight, kBottomFromLeft,
              kLeftFromTop, kRightFromBottom };
  Edge edge = kRightFromTop;
  // For type 2, nEdge picks the corner where the first small picture sits (1 top right, 3 bottom
  // left, 4 top left, else bottom right), and nVariant the direction the line runs from there.
  // With nEdge 1, variant 1 goes down the right edge and the others go left along the top. Every
  // other type runs down the right edge.
  if (layout.nType == 2 && layout.nVariant == 1) {
    edge = layout.nEdge == 1 ? kRightFromTop : layout.nEdge == 3 ? kLeftFromBottom
         : layout.nEdge == 4 ? kTopFromLeft : kBottomFromRight;
  } else if (layout.nType == 2) {
    edge = layout.nEdge == 1 ? kTopFromRight : layout.nEdge == 3 ? kBottomFromLeft
         : layout.nEdge == 4 ? kLeftFromTop : kRightFromBottom;
  }
  const int32_t rightX = W - (line + 1) * w5, leftX = line * w5;          // columns
  const int32_t topY = line * h5, bottomY = H - (line + 1) * h5;          // rows
  switch (edge) {
    case kRightFromTop:
      return {rightX, pos * h5, rightX + w5, (pos + 1) * h5};
    case kLeftFromBottom:
      return {leftX, H - (pos + 1) * h5, leftX + w5, H - pos * h5};
    case kTopFromLeft:
      return {pos * w5, topY, (pos + 1) * w5, topY + h5};
    case kBottomFromRight:
      return {W - (pos + 1) * w5, bottomY, W - pos * w5, bottomY + h5};
    case kTopFromRight:
      return {W - (pos + 1) * w5, topY, W - pos * w5, topY + h5};
    case kBottomFromLeft:
      return {pos * w5, bottomY, (pos + 1) * w5, bottomY + h5};
    case kLeftFromTop:
      return {leftX, pos * h5, leftX + w5, (pos + 1) * h5};
    case kRightFromBottom:
      return {rightX, H - (pos + 1) * h5, rightX + w5, H - pos * h5};
  }
  return {};
}

void BuildScreenRecordCmd(TiXmlElement* cmd, const ScreenRecordParam& p, const std::wstring& recordPath) {
  if (!cmd) return;
  WXmlParser_SetCommand(cmd, 4096);
  AddRequestInt(cmd, "Size", p.nSize);
  AddRequestInt(cmd, "HasVideo", p.nHasVideo);
  AddRequestInt(cmd, "Profile", p.nProfile);
  AddRequestInt(cmd, "ClipUponWnd", p.nClipUponWnd);
  AddRequestInt(cmd, "CapWnd", p.nCapWnd);
  AddRequestInt(cmd, "CapLeft", p.nCapLeft);
  AddRequestInt(cmd, "CapTop", p.nCapTop);
  AddRequestInt(cmd, "CapWidth", p.nCapWidth);
  AddRequestInt(cmd, "CapHeight", p.nCapHeight);
  AddRequestInt(cmd, "VideoFrameRate", p.nVideoFrameRate);
  AddRequestInt(cmd, "VideoBitrate", p.nVideoBitrate);
  AddRequestInt(cmd, "HasAudio", p.nHasAudio);
  AddRequestInt(cmd, "AudioSampleRate", p.nAudioSampleRate);
  AddRequestInt(cmd, "AudioChannels", p.nAudioChannels);
  AddRequestInt(cmd, "BitsPerSample", p.nBitsPerSample);
  AddRequestInt(cmd, "AudioBitrate", p.nAudioBitrate);
  AddRequestInt(cmd, "MP4", p.nMP4);
  std::string path;
  // A path that does not convert is treated like one that is too long: RecordPath is still
  // written, but empty. 259 bytes is the longest that goes out, leaving room for the terminator.
  if (!WStringToUtf8(recordPath, &path) || path.size() >= kRecordPathBytes) path.clear();
  WXmlParser_AddStringValue(cmd, "RecordPath", path.c_str());
}

void BuildCreateContextCmd(TiXmlElement* cmd, const WAVEFORMATEX& format) {
  if (!cmd) return;
  WXmlParser_SetCommand(cmd, 4100);
  AddRequestInt(cmd, "WaveFormatTag", format.wFormatTag);
  AddRequestInt(cmd, "WaveChannels", format.nChannels);
  AddRequestInt(cmd, "WaveSamplesPerSec", int32_t(format.nSamplesPerSec));
  AddRequestInt(cmd, "WaveBitsPerSample", format.wBitsPerSample);
  // Only the count of extra format bytes is sent, not the bytes themselves.
  AddRequestInt(cmd, "WaveSize", format.cbSize);
  AddRequestInt(cmd, "WaveBlockAlign", format.nBlockAlign);
  AddRequestInt(cmd, "WaveAvgBytesPerSec", int32_t(format.nAvgBytesPerSec));
}

void BuildOutputParamCmd(TiXmlElement* cmd, int32_t contextId, const std::list<uint32_t>& audioInputs,
                         const std::list<LiveVideoInput>& videoInputs, int32_t layoutFlag, bool hasAudioStream,
                         const LiveOutputSettings* settings) {
  // Returns before the command number is set, so the element stays as the caller handed it over.
  if (!cmd || !settings) return;
  const int32_t W = CanvasSide(settings->nCanvasWidth), H = CanvasSide(settings->nCanvasHeight);
  WXmlParser_SetCommand(cmd, 4103);
  AddRequestInt(cmd, "ContextID", contextId);
  AddRequestInt(cmd, "OutPutFrameRate", 25);
  AddRequestInt(cmd, "VideoQualityLevel", 2);
  if (TiXmlElement* urls = AppendRequestGroup(cmd, "OutUrlList"))
    WXmlParser_AddStringValue(urls, "OutUrl", settings->strOutputAddr.c_str());
  if (TiXmlElement* canvas = AppendRequestGroup(cmd, "CanvasSize")) {
    AddRequestInt(canvas, "Width", W);
    AddRequestInt(canvas, "Height", H);
  }
  AddRequestInt(cmd, "IsHaveAudioStream", hasAudioStream ? 1 : 0);
  if (TiXmlElement* audio = AppendRequestGroup(cmd, "AudioInputList"))
    for (uint32_t input : audioInputs) AddRequestInt(audio, "Input", int32_t(input));
  TiXmlElement* videos = AppendRequestGroup(cmd, "VideoInputList");
  if (!videos) return;

  // A first pass is needed because a share anywhere in the list changes the place of every input,
  // and the cell size depends on the total number of cameras.
  bool special = false;
  uint32_t cameras = 0;
  for (const LiveVideoInput& v : videoInputs) {
    special = special || IsSpecial(v);
    if (IsGridCamera(v)) ++cameras;
  }
  const Grid grid(cameras, W, H);
  // Places follow the order of the list, which is not sorted here: the first input written becomes
  // the main picture of an overlay layout. An input whose elements could not be added does not use
  // up a place.
  uint32_t index = 0;
  for (const LiveVideoInput& v : videoInputs) {
    int32_t code = 0, crop = 0;
    Classify(v, &code, &crop);
    TiXmlElement* input = AppendRequestGroup(videos, "Input");
    if (!input) continue;
    input->SetAttribute("val", std::to_string(v.dwInput));
    // Gives 3 for shares and 2 for everything else.
    AddRequestInt(input, "CropMode", crop + 2);
    AddRequestInt(input, "BorderWidth", 1);
    AddColour(input, "BorderColor", 57, 62, 68);
    if (code == 5 || code == 6)
      AddColour(input, "BackgroundColor", 20, 22, 24);
    else
      AddColour(input, "BackgroundColor", 0, 0, 0);
    TiXmlElement* layout = AppendRequestGroup(input, "Layout");
    if (!layout) continue;
    LayoutRect rect;
    // The order of the tests is the precedence: the full-canvas flag beats a share, and a share
    // beats the normal layout, so the grid is used only when neither applies.
    if (layoutFlag == 1)
      rect = {0, 0, W, H};
    else if (special)
      rect = GetOverlayLayoutRect(index, settings->shareLayout, W, H);
    else if (settings->normalLayout.nType == 3)
      rect = grid.Cell(index);
    else
      rect = GetOverlayLayoutRect(index, settings->normalLayout, W, H);
    AddRequestInt(layout, "X", rect.left);
    AddRequestInt(layout, "Y", rect.top);
    // The rectangles hold edges while the command wants sizes: 213, 360, 639, 600 goes out as X
    // 213, Y 360, Width 426, Height 240.
    AddRequestInt(layout, "Width", rect.right - rect.left);
    AddRequestInt(layout, "Height", rect.bottom - rect.top);
    ++index;
  }
}

}  // namespace meetingcore
