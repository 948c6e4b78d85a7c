#include "tessel/renderer/image_gpu_support.h"

namespace tessel::image_gpu_support {

// Until the GPU is queried nothing is supported, so every compressed format
// takes the software path.
bool pvrtc() { return false; }
bool etc1() { return false; }
bool s3tc() { return false; }
bool atitc() { return false; }
bool npot() { return false; }
bool bgra8888() { return false; }

}  // namespace tessel::image_gpu_support
