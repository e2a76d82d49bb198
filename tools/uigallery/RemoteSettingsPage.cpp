// The remote member settings window filled from a scripted pair of replies (two
// microphones, two speakers, two cameras, the second of them 1280 x 720 in custom mode),
// showing the audio or the video tab. No meeting: nothing is sent.
#include <memory>
#include <string>

#include "platform/foundation/NSString.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/settings/remote/KQRemoteSystemSetCtrl.h"

namespace {

std::shared_ptr<NSMutableArray> Names(std::initializer_list<const char*> names) {
  auto list = NSMutableArray::make();
  for (const char* name : names) list->addObject(NSMutableString::make(name));
  return list;
}

std::shared_ptr<RemoteAudioParamObj> AudioReply() {
  auto reply = std::make_shared<RemoteAudioParamObj>();
  reply->lsCapDevice = Names({"Built-in Microphone", "USB Headset"});
  reply->lsPlayDevice = Names({"Built-in Speaker", "USB Headset"});
  AudioParamObj& p = *reply->param;
  p.nCapDevIndex = 1;
  p.nEncoderID = 7;
  p.nCapVolume = 70;
  p.nPlayVolume = 55;
  p.nAEC = p.nANS = p.nAGC = 1;
  return reply;
}

std::shared_ptr<RemoteVideoParamObj> VideoReply() {
  auto reply = std::make_shared<RemoteVideoParamObj>();
  reply->nMaxVideoWidth = 1280;
  reply->nMaxVideoHeight = 720;
  reply->nMaxFrameRate = 30;
  reply->nMaxBitrate = 2000;
  for (int camera = 0; camera < 2; ++camera) {
    auto item = std::make_shared<RemoteVideoParamItemObj>();
    item->szCapDevice = NSMutableString::make(camera == 0 ? "FaceTime HD Camera" : "Document Camera");
    item->lsInput = Names({"Camera"});
    VideoParamObj& p = *item->param;
    p.nWidth = camera == 0 ? 640 : 1280;
    p.nHeigth = camera == 0 ? 480 : 720;
    p.nFrameRate = camera == 0 ? 15 : 25;
    p.nBitrate = camera == 0 ? 395000 : 1000000;
    p.nEncoderMode = 1;
    p.nEncoderID = 3;
    p.videoModal = 3;
    p.bDefCamera = camera == 1;
    p.bShowSysTime = 1;
    reply->lsVideoParam->addObject(item);
  }
  return reply;
}

}  // namespace

GalleryPage MakeRemoteSettingsPage(const std::string& tab) {
  GalleryPage page;
  if (tab != "audio" && tab != "video") return page;
  constexpr uint64_t kTarget = 5002;
  auto ctrl = KQRemoteSystemSetCtrl::make(MeetingWindowAccess{});
  ctrl->setDwDstUserID(kTarget);
  ctrl->OnAudioParamRep(kTarget, 0, AudioReply());
  ctrl->OnVideoParamRep(kTarget, 0, VideoReply());
  if (tab == "video") ctrl->onVideoSetBtn();
  page.window = ctrl->window();
  page.owners.push_back(ctrl);
  page.textViews = {ctrl->microLab, ctrl->audioPlayDeviceLab, ctrl->cameraLab, ctrl->resolutionLab};
  page.namedViews = {{"audioTab", ctrl->audioSetBtn},   {"videoTab", ctrl->videoSetBtn},
                     {"microphone", ctrl->microPopBtn}, {"speaker", ctrl->volumePopBtn},
                     {"codec", ctrl->AudioCodePopBtn},  {"volume", ctrl->volumeSlider},
                     {"micVolume", ctrl->microSlider},  {"camera", ctrl->cameraPopBtn},
                     {"resolution", ctrl->resolutionPopBtn}, {"frame", ctrl->frameSlider},
                     {"bitrate", ctrl->bitRateSlider}};
  return page;
}
