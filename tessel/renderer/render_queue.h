#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessel/renderer/render_command.h"

namespace tessel {

// The commands of one render queue, filed into five lists in drawing order.
// The lists keep their storage from frame to frame.
class RenderQueue {
public:
    enum QueueGroup : int {
        GLOBALZ_NEG = 0,     // global order < 0, sorted ascending
        OPAQUE_3D = 1,       // 3D at global order 0, not transparent; arrival order
        TRANSPARENT_3D = 2,  // 3D at global order 0, transparent; farthest first
        GLOBALZ_ZERO = 3,    // 2D at global order 0; arrival order
        GLOBALZ_POS = 4,     // global order > 0, sorted ascending
        QUEUE_COUNT = 5,
    };

    // Files the command by its global order and kind. Inline: every drawing
    // node calls it once a frame.
    void pushBack(RenderCommand* command) {
        const float z = command->getGlobalOrder();
        QueueGroup group = GLOBALZ_ZERO;
        if (z < 0.0f) {
            group = GLOBALZ_NEG;
        } else if (z > 0.0f) {
            group = GLOBALZ_POS;
        } else if (command->is3D()) {
            group = command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D;
        }
        _lists[group].push_back(Entry{command, _arrivals++});
    }
    // Sorts the negative and positive lists by global order and the
    // transparent 3D list by descending depth. Commands with equal keys keep
    // their order of arrival.
    void sort();
    // Empties every list, keeping the storage.
    void clear();
    // Puts `replacement` in every place `command` holds; the order stays.
    void replaceCommand(const RenderCommand* command, RenderCommand* replacement);

    std::size_t size() const;
    std::size_t getSubQueueSize(QueueGroup group) const { return _lists[group].size(); }
    RenderCommand* getSubQueueCommand(QueueGroup group, std::size_t index) const {
        return _lists[group][index].command;
    }

    // Cull face, depth test and depth write as GL holds them, and back.
    void saveGLState();
    void restoreGLState() const;

private:
    struct Entry {
        RenderCommand* command;
        uint32_t arrival;
    };

    std::vector<Entry> _lists[QUEUE_COUNT];
    uint32_t _arrivals = 0;

    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    GLboolean _isDepthWrite = GL_FALSE;
};

}  // namespace tessel
