/*
 * Turns the XML of an output request into an OutParamRequest and stops at the first part that
 * makes it unusable. ReadOutParamHead fills the fields needed to find and name the context;
 * ReadOutParamBody then reads URLs, canvas, audio and video in that order. The order matters: the
 * video list takes its default rectangle from the canvas size, and the log lines use the context
 * id from the head. After an error code the request is only partly filled.
 */
#include "windows/assistant/streammanager/OutParamRequest.h"

#include <algorithm>

#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/streammanager/LinkFields.h"
#include "windows/assistant/videomix/MixCanvas.h"

namespace streammanager {

using kelpdesk::AssistantLog;

namespace {

// Every child element of that name, in document order.
template <typename Visit>
void ForEachChild(const TiXmlElement* parent, const char* name, Visit visit) {
  for (const TiXmlElement* child = parent->FirstChildElement(name); child != nullptr;
       child = child->NextSiblingElement(name)) {
    // A visitor that returns false ends the walk, which ParseVideoList uses at the first Input
    // without a Layout.
    if (!visit(child)) return;
  }
}

int32_t ValOf(const TiXmlElement* element) {
  int value = 0;
  // A missing or non-numeric "val" leaves the value at 0.
  element->QueryIntAttribute("val", &value);
  return value;
}

bool ParseCDN(const TiXmlElement* request, std::vector<std::string>* urls) {
  const TiXmlElement* list = request->FirstChildElement("OutUrlList");
  if (list == nullptr) {
    AssistantLog("ParseCDN failed, not out url list node error.\n");
    return false;
  }
  ForEachChild(list, "OutUrl", [urls](const TiXmlElement* url) {
    // An OutUrl without "val" names no address: it is skipped.
    if (const char* text = url->Attribute("val")) urls->emplace_back(text);
    return true;
  });
  // An empty list is accepted and yields no URLs; only a missing OutUrlList is an error.
  return true;
}

void ParseAudioList(const TiXmlElement* request, AudioOutputParam* audio) {
  const TiXmlElement* list = request->FirstChildElement("AudioInputList");
  if (list == nullptr) return;
  ForEachChild(list, "Input", [audio](const TiXmlElement* input) {
    const uint32_t handle = static_cast<uint32_t>(ValOf(input));
    // A handle listed twice is kept once, at its first place.
    if (std::find(audio->inputs.begin(), audio->inputs.end(), handle) == audio->inputs.end()) {
      audio->inputs.push_back(handle);
    }
    return true;
  });
}

// Each part falls back on its own to the colour already there: with 10, 20, 30 present and only
// Green given as 99, the result is 10, 99, 30.
void ReadColour(const TiXmlElement* input, const char* name, uint32_t colour[3]) {
  const TiXmlElement* element = input->FirstChildElement(name);
  if (element == nullptr) return;
  colour[0] = static_cast<uint32_t>(IntField(element, "Red", static_cast<int32_t>(colour[0])));
  colour[1] = static_cast<uint32_t>(IntField(element, "Green", static_cast<int32_t>(colour[1])));
  colour[2] = static_cast<uint32_t>(IntField(element, "Blue", static_cast<int32_t>(colour[2])));
}

// False when a canvas was given and an Input has no Layout.
bool ParseVideoList(const TiXmlElement* request, bool canvasSet, VideoOutputParam* video) {
  const TiXmlElement* list = request->FirstChildElement("VideoInputList");
  if (list == nullptr) return true;
  // What an Input lacks it keeps from the Input before it.
  VideoInputParam values;
  // Minus one stands for "not given yet" until some Input supplies the field; in the unsigned
  // fields it is stored as 4294967295.
  values.inputHandle = static_cast<uint32_t>(-1);
  values.cropMode = static_cast<uint32_t>(-1);
  values.x = values.y = values.width = values.height = -1;
  bool complete = true;
  ForEachChild(list, "Input", [&](const TiXmlElement* input) {
    // The query works on an int and leaves it alone when "val" is missing, so the handle goes
    // through an int that starts as the previous Input's.
    int handle = static_cast<int>(values.inputHandle);
    input->QueryIntAttribute("val", &handle);
    values.inputHandle = static_cast<uint32_t>(handle);
    values.cropMode = static_cast<uint32_t>(IntField(input, "CropMode", static_cast<int32_t>(values.cropMode)));
    values.borderWidth = static_cast<uint32_t>(IntField(input, "BorderWidth", static_cast<int32_t>(values.borderWidth)));
    ReadColour(input, "BorderColor", values.borderColour);
    ReadColour(input, "BackgroundColor", values.backgroundColour);
    if (canvasSet) {
      const TiXmlElement* layout = input->FirstChildElement("Layout");
      if (layout == nullptr) {
        AssistantLog("ContextManager::ParseVideoList, set canvas but not set layout.\n");
        complete = false;
        return false;
      }
      values.x = IntField(layout, "X", values.x);
      values.y = IntField(layout, "Y", values.y);
      values.width = IntField(layout, "Width", values.width);
      values.height = IntField(layout, "Height", values.height);
    } else {
      // Without a canvas the input covers the whole default picture, whose size ReadOutParamBody
      // has set before this call: 0, 0, 320, 240.
      values.x = 0;
      values.y = 0;
      values.width = static_cast<int32_t>(video->width);
      values.height = static_cast<int32_t>(video->height);
    }
    // Counted up before the entry is stored, so an Input further down the list has a higher order
    // than those above it.
    ++values.layoutOrder;
    video->inputs.emplace(values.inputHandle, values);
    return true;
  });
  return complete;
}

}  // namespace

void ReadOutParamHead(const TiXmlElement* request, OutParamRequest* out) {
  out->contextId = IntField(request, "ContextID", -1);
  out->frameRate = IntField(request, "OutPutFrameRate", -1);
  out->qualityLevel = IntField(request, "VideoQualityLevel", -1);
  // A request may also send -1 itself, so the default is set after reading instead of being passed
  // as the fallback.
  if (out->qualityLevel == -1) out->qualityLevel = 2;
}

uint16_t ReadOutParamBody(const TiXmlElement* request, OutParamRequest* out) {
  if (!ParseCDN(request, &out->urls)) {
    AssistantLog("set output param failed, context(%d), result: %d \n", out->contextId, kNoUrlList);
    return kNoUrlList;
  }
  if (const TiXmlElement* canvas = request->FirstChildElement("CanvasSize")) {
    out->canvasSet = true;
    // A missing side reads as -1, which is below the smallest usable side, so a canvas with only
    // one side given is refused.
    const int32_t width = IntField(canvas, "Width", -1), height = IntField(canvas, "Height", -1);
    out->video.width = static_cast<uint32_t>(width);
    out->video.height = static_cast<uint32_t>(height);
    if (!videomix::CanvasSizeUsable(width, height)) {
      AssistantLog("context(%d) canvas %d x %d refused: the mixer makes even sides from %d to %d.\n",
                   out->contextId, width, height, videomix::kMinCanvasSide, videomix::kMaxPictureSide);
      return kCanvasRefused;
    }
  } else {
    out->video.width = kDefaultCanvasWidth;
    out->video.height = kDefaultCanvasHeight;
  }
  ParseAudioList(request, &out->audio);
  // The client always sends it; without it, whether there is an audio input says it.
  out->audio.IsHaveAudioStream = IntField(request, "IsHaveAudioStream", out->audio.inputs.empty() ? 0 : 1);
  if (!ParseVideoList(request, out->canvasSet, &out->video)) {
    AssistantLog("context(%d) parmar error, setOutParam result: %d .\n", out->contextId, kLayoutMissing);
    return kLayoutMissing;
  }
  // With no canvas each input would fill the same rectangle, so at most one can be placed.
  if (!out->canvasSet && out->video.inputs.size() >= 2) {
    AssistantLog("context(%d) parmar error, setOutParam result: %d .\n", out->contextId, kTooManyInputsWithoutCanvas);
    return kTooManyInputsWithoutCanvas;
  }
  return 0;
}

}  // namespace streammanager
