#pragma once

// The GPU capabilities that decide whether compressed container data are
// kept for the GPU or decoded in software.
namespace tessel::image_gpu_support {

bool pvrtc();
bool etc1();
bool s3tc();
bool atitc();
bool npot();
bool bgra8888();

}  // namespace tessel::image_gpu_support
