#pragma once

// The GPU capabilities, as the configuration reports them, that decide
// whether compressed container data are kept for the GPU or decoded in
// software, and which plain layouts a container may use.
namespace tessel::image_gpu_support {

bool pvrtc();
bool etc1();
bool s3tc();
bool atitc();
bool npot();
bool bgra8888();

}  // namespace tessel::image_gpu_support
