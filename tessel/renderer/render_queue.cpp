/*
 * Sorts, empties and rewrites a render queue's five lists, and records the cull and depth GL state
 * for restoring later. Each entry's arrival count breaks ties in the sort and restarts at clear.
 */
#include "tessel/renderer/render_queue.h"

#include <algorithm>

#include "tessel/renderer/render_command.h"

namespace tessel {

void RenderQueue::sort() {
    // Arrival order breaks ties so that the result does not depend on the
    // sorting algorithm; std::sort works in place, without allocating.
    auto byGlobalOrder = [](const Entry& a, const Entry& b) {
        const float za = a.command->getGlobalOrder();
        const float zb = b.command->getGlobalOrder();
        // Two commands at order 1 arriving 5 and 2 come out with arrival 2 first.
        return za < zb || (za == zb && a.arrival < b.arrival);
    };
    auto farthestFirst = [](const Entry& a, const Entry& b) {
        const float da = a.command->getDepth();
        const float db = b.command->getDepth();
        return da > db || (da == db && a.arrival < b.arrival);
    };
    std::sort(_lists[GLOBALZ_NEG].begin(), _lists[GLOBALZ_NEG].end(), byGlobalOrder);
    std::sort(_lists[GLOBALZ_POS].begin(), _lists[GLOBALZ_POS].end(), byGlobalOrder);
    // The opaque 3D and zero lists are left in push order, which is already their arrival order.
    std::sort(_lists[TRANSPARENT_3D].begin(), _lists[TRANSPARENT_3D].end(), farthestFirst);
}

void RenderQueue::clear() {
    for (auto& list : _lists) list.clear();
    // Restarting the count lets each frame number its pushes from zero.
    _arrivals = 0;
}

void RenderQueue::replaceCommand(const RenderCommand* command, RenderCommand* replacement) {
    for (auto& list : _lists) {
        for (Entry& entry : list) {
            // Every entry holding the command is replaced, in every list, so a command pushed
            // twice is replaced at both places.
            if (entry.command == command) entry.command = replacement;
        }
    }
}

std::size_t RenderQueue::size() const {
    std::size_t total = 0;
    for (const auto& list : _lists) total += list.size();
    return total;
}

void RenderQueue::saveGLState() {
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    // The depth write mask is not a capability, so it is read with glGetBooleanv instead of
    // glIsEnabled.
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite);
}

void RenderQueue::restoreGLState() const {
    if (_isCullEnabled) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (_isDepthEnabled) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(_isDepthWrite);
}

}  // namespace tessel
