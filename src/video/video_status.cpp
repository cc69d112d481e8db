/*
 * Maps each VideoStatus to a short fixed text, with one shared text for any value outside the
 * enumeration.
 */
#include "video/video_status.h"

namespace dova {

const char* VideoStatusText(int status) {
  switch (status) {
    case kVideoOk: return "ok";
    case kVideoDataOverrun: return "plane data ends too early";
    case kVideoBadBatch: return "invalid value-stream batch";
    case kVideoStreamDry: return "value stream ran dry";
    case kVideoBadMotion: return "motion source outside the plane";
    case kVideoBadRun: return "run block passes 64 positions";
    case kVideoBadScaled: return "scaled block passes the right edge";
    case kVideoBadSection: return "section length outside the frame";
    case kVideoBadGeometry: return "plane geometry does not fit";
    default: return "unknown video error";
  }
}

}  // namespace dova
