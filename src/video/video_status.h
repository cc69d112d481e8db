// Why a video frame's decoding stopped early.
#pragma once

namespace dova {

enum VideoStatus : int {
  kVideoOk = 0,
  kVideoDataOverrun,    // a plane needed bits past the end of its data
  kVideoBadBatch,       // a batch larger than its stream, or repeats past its length
  kVideoStreamDry,      // a block needed a value its stream did not hold
  kVideoBadMotion,      // a motion source outside the reference plane
  kVideoBadRun,         // a run block passing 64 positions
  kVideoBadScaled,      // a scaled block passing the plane's right edge
  kVideoBadSection,     // an alpha or luma length word outside the frame
  kVideoBadGeometry,    // plane sizes that do not fit the buffers or the stream storage
};

// A short text for a status, for tools and logs.
const char* VideoStatusText(int status);

}  // namespace dova
