#include "tessel/core/frame_drawn_notices.h"

#include <algorithm>
#include <vector>

namespace tessel {

namespace {

std::vector<FrameDrawnNotice>& notices() {
    static std::vector<FrameDrawnNotice> list;
    return list;
}

}  // namespace

void registerFrameDrawnNotice(FrameDrawnNotice notice) {
    std::vector<FrameDrawnNotice>& list = notices();
    if (notice && std::find(list.begin(), list.end(), notice) == list.end()) list.push_back(notice);
}

void runFrameDrawnNotices() {
    // By index: a notice may register another (which runs too), and the
    // frame loop must not copy the list.
    const std::vector<FrameDrawnNotice>& list = notices();
    for (size_t i = 0; i < list.size(); ++i) list[i]();
}

}  // namespace tessel
