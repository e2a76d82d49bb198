#include "ui/bridges/conversions/BridgeObjects.h"

#define P(member) KQ_PROPERTY(MultiavQosStateObj, member)
KQ_PROPERTIES(MultiavQosStateObj, P(nUpMaxLostRate), P(nUpMinLostRate), P(nUpAvgLostRate), P(nDownMaxLostRate),
              P(nDownMinLostRate), P(nDownAvgLostRate))
#undef P

#define P(member) KQ_PROPERTY(Video_Capture_ParamObj, member)
KQ_PROPERTIES(Video_Capture_ParamObj, P(nCapDevIndex), P(nWidth), P(nHeight), P(nFrameRate), P(nVideoInputIndex),
              P(nVideoStandand), P(bVideoDenoise), P(bVFlip), P(nVideoCsp))
#undef P

#define P(member) KQ_PROPERTY(Video_CapEnc_ParamObj, member)
KQ_PROPERTIES(Video_CapEnc_ParamObj, P(videoCaptureParamObj), P(videoEncoderParamObj))
#undef P

#define P(member) KQ_PROPERTY(SubFileObj, member)
KQ_PROPERTIES(SubFileObj, P(wszFilePath), P(dwFileSize), P(dwTransferedSize), P(bMainFile))
#undef P
