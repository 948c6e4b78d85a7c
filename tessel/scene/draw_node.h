#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessel/math/blend_func.h"
#include "tessel/math/color.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec2.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/sprite_types.h"
#include "tessel/scene/node.h"

namespace tessel {

// The vertex of a draw node's buffers. For outline vertices the texture
// coordinate carries the edge normal (outward +n, inward -n), which the
// shader uses to soften the edge; filled triangles have (0, 0).
struct DrawNodeVertex {
    Vec2 position;
    ColorRGBA color;
    TexCoord texCoord;
};

static_assert(sizeof(DrawNodeVertex) == 20, "GL vertex layout");
static_assert(offsetof(DrawNodeVertex, color) == 8, "GL vertex layout");
static_assert(offsetof(DrawNodeVertex, texCoord) == 12, "GL vertex layout");

// A node that collects filled polygons, with optional outlines, as coloured
// triangles in node space and draws them all with one call per frame. The
// node's transform is applied by the shader, so moving the node leaves the
// vertices alone; the buffer is uploaded only after a change.
class DrawNode : public Node {
public:
    static DrawNode* create();

    ~DrawNode() override;

    bool init() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // Appends the polygon: fan triangles in the fill colour and, when the
    // border is wider than 0 and not transparent, an outline centred on the
    // edges, 2 x borderWidth wide, mitred at the corners. Fewer than three
    // vertices draw nothing.
    void drawPolygon(const Vec2* vertices, int count, const ColorRGBAFloat& fillColor, float borderWidth,
                     const ColorRGBAFloat& borderColor);
    // Forgets every polygon; the buffers keep their size.
    void clear();

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // The triangle vertices appended since the last clear, and the room for them.
    int getVertexCount() const { return _triangles.count; }
    int getVertexCapacity() const { return _triangles.capacity; }
    const DrawNodeVertex* getVertices() const { return _triangles.vertices.data(); }

protected:
    DrawNode() = default;

    // One growable vertex array with its GL buffer (and vertex array object
    // where those are shareable).
    struct Batch {
        GLuint vao = 0;
        GLuint vbo = 0;
        int capacity = 0;
        int count = 0;
        std::vector<DrawNodeVertex> vertices;  // sized to the capacity
        bool dirty = false;
        size_t storeSize = 0;  // bytes of the GL buffer's store
    };

    // Grows the batch so that `more` vertices fit after its count: by the
    // larger of its capacity and `more`.
    static void ensureCapacity(Batch& batch, int more);
    void setUpBuffers(Batch& batch, bool withVAO);
    void onDraw(const Mat4& transform, uint32_t flags);

    Batch _triangles;
    // Kept for points and lines; nothing appends to them yet.
    Batch _points;
    Batch _lines;
    // Room for the outline's corner offsets and edge normals, kept between
    // polygons so that redrawing every frame allocates nothing.
    std::vector<Vec2> _cornerOffsets;
    std::vector<Vec2> _edgeNormals;
    bool _usesVAO = false;
    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    CustomCommand _customCommand;
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

}  // namespace tessel
