/*
 * Collects filled, optionally outlined polygons as triangle vertices in a CPU array that grows as
 * needed, and draws them through one custom render command per frame. drawPolygon appends vertices
 * and marks the triangle batch dirty. draw records the transform and queues the command. onDraw,
 * run later by the renderer, uploads the array only when it is dirty, binds the batch's vertex
 * array object or describes the attributes by hand, and issues one draw call. Only the triangle
 * batch is ever filled or drawn. The point and line batches get buffers but stay empty.
 */
#include "tessel/scene/draw_node.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/renderer/gl_extensions.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {

namespace {

// Starting from a capacity of 0, ensureCapacity grows by max(0, 512), which gives exactly 512
// vertices here.
constexpr int kInitialTriangleVertices = 512;
constexpr int kInitialPointVertices = 64;
constexpr int kInitialLineVertices = 256;
constexpr GLsizei kStride = sizeof(DrawNodeVertex);

// The offsets are relative to whatever buffer is bound to GL_ARRAY_BUFFER, so the batch's vbo must
// be bound first.
void describeAttributes() {
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(DrawNodeVertex, position)));
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(DrawNodeVertex, color)));
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(DrawNodeVertex, texCoord)));
}

void upload(GLuint vbo, const std::vector<DrawNodeVertex>& vertices) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // This sizes the store to the whole array, capacity and not count, so later frames can use
    // sub-data updates.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(DrawNodeVertex)),
                 vertices.data(), GL_STREAM_DRAW);
}

// A buffer already as large as the array takes only the vertices in use:
// re-specifying the whole store every frame makes the driver reallocate it.
void uploadChanged(GLuint vbo, const std::vector<DrawNodeVertex>& vertices, int count, size_t& storeSize) {
    const size_t bytes = vertices.size() * sizeof(DrawNodeVertex);
    // For example, 512 vertices make a 10240-byte store. After growth to 1024 the sizes differ and
    // the whole array is re-specified. Otherwise only count × 20 bytes are copied.
    if (storeSize != bytes) {
        upload(vbo, vertices);
        storeSize = bytes;
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(DrawNodeVertex)), vertices.data());
}

// Each channel times 255, truncated.
ColorRGBA toBytes(const ColorRGBAFloat& c) {
    return ColorRGBA(static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255),
                     static_cast<uint8_t>(c.b * 255), static_cast<uint8_t>(c.a * 255));
}

// The unit normal of a direction: the direction turned a quarter to the left.
Vec2 normalOf(const Vec2& direction) {
    // For example, the direction (1, 0) gives the normal (0, 1).
    Vec2 n(-direction.y, direction.x);
    n.normalize();
    return n;
}

}  // namespace

DrawNode* DrawNode::create() {
    auto* node = new (std::nothrow) DrawNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

DrawNode::~DrawNode() {
    for (Batch* batch : {&_triangles, &_points, &_lines}) {
        if (batch->vbo) glDeleteBuffers(1, &batch->vbo);
    }
    // VAO 0 is bound before deletion so that the cached binding does not keep naming a deleted
    // object.
    if (_usesVAO) {
        GLStateCache::bindVAO(0);
        for (Batch* batch : {&_triangles, &_points, &_lines}) {
            if (batch->vao) glDeleteVertexArraysOES(1, &batch->vao);
        }
    }
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    setGLProgramState(GLProgramState::getForProgramKey(SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
    // Capacities come before setUpBuffers, because the first upload sizes each GL store from the
    // vertex array.
    ensureCapacity(_triangles, kInitialTriangleVertices);
    ensureCapacity(_points, kInitialPointVertices);
    ensureCapacity(_lines, kInitialLineVertices);

    _usesVAO = Configuration::getInstance()->supportsShareableVAO();
    for (Batch* batch : {&_triangles, &_points, &_lines}) setUpBuffers(*batch, _usesVAO);
    // Unbinding keeps later GL calls elsewhere from being recorded into the last batch's vertex
    // array object.
    if (_usesVAO) GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The command draws what the last visit left here; binding only `this`
    // keeps the function free of per-frame allocations.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
    return true;
}

void DrawNode::setUpBuffers(Batch& batch, bool withVAO) {
    if (withVAO) {
        glGenVertexArraysOES(1, &batch.vao);
        // The VAO is bound before the buffer is made, so the enabled attributes and pointers below
        // are recorded in it against this vbo.
        GLStateCache::bindVAO(batch.vao);
    }
    glGenBuffers(1, &batch.vbo);
    upload(batch.vbo, batch.vertices);
    // Recording the store size here lets the first dirty draw use glBufferSubData, unless the
    // array has grown since.
    batch.storeSize = batch.vertices.size() * sizeof(DrawNodeVertex);
    if (withVAO) {
        glEnableVertexAttribArray(VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(VERTEX_ATTRIB_TEX_COORD);
        describeAttributes();
    }
    batch.dirty = true;
}

void DrawNode::ensureCapacity(Batch& batch, int more) {
    // For example, capacity 512 and count 500 with 20 more gives 512 + max(512, 20) = 1024. With
    // 2000 more it gives 512 + 2000 = 2512. Since count never exceeds capacity, the result always
    // holds count + more. The 64-bit sums cannot overflow.
    if (static_cast<int64_t>(batch.count) + more <= batch.capacity) return;
    const int64_t grown = static_cast<int64_t>(batch.capacity) + std::max(batch.capacity, more);
    // The GL buffer size is a byte count in an int.
    if (grown > INT_MAX / kStride) {
        log("DrawNode: %lld vertices do not fit one buffer", static_cast<long long>(grown));
        // The batch is left unchanged, so callers must check the room again themselves, as
        // drawPolygon does.
        return;
    }
    batch.capacity = static_cast<int>(grown);
    // Resizing keeps the vertices already written below the count.
    batch.vertices.resize(static_cast<size_t>(batch.capacity));
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const ColorRGBAFloat& fillColor, float borderWidth,
                           const ColorRGBAFloat& borderColor) {
    if (!verts || count < 3) {
        log("DrawNode: a polygon needs at least 3 vertices (got %d)", verts ? count : 0);
        return;
    }
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // For example, a pentagon gives 3 fan triangles, that is 9 vertices. An outline adds 6 per
    // edge, 30 more, for 39 in all.
    const int fillVertices = 3 * (count - 2);
    const int64_t added = static_cast<int64_t>(fillVertices) + (outline ? 6 * static_cast<int64_t>(count) : 0);
    if (added > INT_MAX) return;
    ensureCapacity(_triangles, static_cast<int>(added));
    // This repeats the check because ensureCapacity may have refused to grow.
    if (static_cast<int64_t>(_triangles.count) + added > _triangles.capacity) return;

    DrawNodeVertex* out = _triangles.vertices.data() + _triangles.count;
    const ColorRGBA fill = toBytes(fillColor);
    // The fan is built from verts[0], so it covers the polygon only when every edge is visible
    // from that vertex, as in a convex polygon.
    for (int i = 0; i < count - 2; ++i) {
        *out++ = {verts[0], fill, TexCoord(0, 0)};
        *out++ = {verts[i + 1], fill, TexCoord(0, 0)};
        *out++ = {verts[i + 2], fill, TexCoord(0, 0)};
    }

    if (outline) {
        // Each corner moves along the sum of its two edge normals, scaled so
        // that the outline keeps its width along both edges (a mitre).
        std::vector<Vec2>& offsets = _cornerOffsets;
        std::vector<Vec2>& normals = _edgeNormals;
        offsets.resize(static_cast<size_t>(count));
        normals.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Adding count keeps the index non-negative: for i = 0 it names verts[count - 1].
            const Vec2& previous = verts[(i - 1 + count) % count];
            const Vec2& current = verts[i];
            const Vec2& next = verts[(i + 1) % count];
            const Vec2 a = normalOf(current - previous);
            const Vec2 b = normalOf(next - current);
            // With a and b as unit normals: at a right angle a·b = 0, so the scale is 1 and the
            // offset a + b has length √2, the mitre length. Along a straight run a = b, so the
            // scale is 0.5 and the offset is a.
            const float scale = static_cast<float>(1.0 / (static_cast<double>(a.dot(b)) + 1.0));
            offsets[i] = (a + b) * scale;
            // normals[i] belongs to the edge from vertex i to vertex i + 1, which is the edge the
            // quad below spans.
            normals[i] = b;
        }
        const ColorRGBA border = toBytes(borderColor);
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2& n = normals[i];
            const TexCoord outward(n.x, n.y);
            const TexCoord inward(-n.x, -n.y);
            const Vec2 innerI = verts[i] - offsets[i] * borderWidth;
            const Vec2 innerJ = verts[j] - offsets[j] * borderWidth;
            const Vec2 outerI = verts[i] + offsets[i] * borderWidth;
            const Vec2 outerJ = verts[j] + offsets[j] * borderWidth;
            *out++ = {innerI, border, inward};
            *out++ = {innerJ, border, inward};
            *out++ = {outerJ, border, outward};
            *out++ = {innerI, border, inward};
            *out++ = {outerI, border, outward};
            *out++ = {outerJ, border, outward};
        }
    }

    // The count advances only after every vertex is written, so a rejected polygon leaves nothing
    // half appended.
    _triangles.count += static_cast<int>(added);
    _triangles.dirty = true;
}

void DrawNode::clear() {
    for (Batch* batch : {&_triangles, &_points, &_lines}) {
        // The vertex memory and GL stores stay allocated. Marking each batch dirty makes the next
        // non-empty draw upload again.
        batch->count = 0;
        batch->dirty = true;
    }
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // With nothing to draw, no command is queued, and a pending dirty flag waits for the next draw
    // that has vertices.
    if (_triangles.count <= 0) return;
    _customCommand.init(_globalZOrder, transform, flags);
    // The command runs later from the renderer's queue, so the lambda reads this copy rather than
    // the caller's reference.
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_customCommand);
}

void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    program->setBuiltinUniforms(transform);
    GLStateCache::setBlendFunc(_blendFunc.src, _blendFunc.dst);

    if (_triangles.dirty) {
        uploadChanged(_triangles.vbo, _triangles.vertices, _triangles.count, _triangles.storeSize);
        _triangles.dirty = false;
    }
    // Without a VAO, other nodes may have changed the attribute state, so the attributes are
    // enabled and described again on every draw.
    if (_usesVAO) {
        GLStateCache::bindVAO(_triangles.vao);
    } else {
        GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _triangles.vbo);
        describeAttributes();
    }
    glDrawArrays(GL_TRIANGLES, 0, _triangles.count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO) GLStateCache::bindVAO(0);

    Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    // One draw call is counted per frame, with every triangle vertex, for the director's
    // statistics.
    renderer->addDrawnVertices(_triangles.count);
}

}  // namespace tessel
