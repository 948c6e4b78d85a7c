/*
 * Draws a node-sized rectangle in one flat colour or, for LayerGradient, a linear blend between a
 * start and an end colour. The corner positions follow the content size, and updateColor
 * recomputes the corner colours from the displayed colour and opacity. Each draw queues one custom
 * command and moves the corners into world space with the model-view transform, since the shader
 * has no model-view matrix. The renderer later runs onDraw, which feeds those corners and colours
 * as client arrays to a four-vertex triangle strip.
 */
#include "tessel/scene/layer_color.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "tessel/core/director.h"
#include "tessel/math/vec4.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_attrib.h"

namespace tessel {

namespace {

// The second phase of creation: autoreleased when initialised, else gone.
template <typename T>
T* autoreleasedIf(T* layer, bool initialised) {
    // Callers test `layer && layer->init...` before the call, so init never runs on a null layer,
    // and deleting null does nothing.
    if (layer && initialised) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// LayerColor

LayerColor::LayerColor() {
    // The command draws with what the last visit left here; binding only
    // `this` keeps the function free of per-frame allocations.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
}

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create() {
    auto* layer = new (std::nothrow) LayerColor();
    return autoreleasedIf(layer, layer && layer->init());
}

LayerColor* LayerColor::create(const ColorRGBA& color, float width, float height) {
    auto* layer = new (std::nothrow) LayerColor();
    return autoreleasedIf(layer, layer && layer->initWithColor(color, width, height));
}

LayerColor* LayerColor::create(const ColorRGBA& color) {
    auto* layer = new (std::nothrow) LayerColor();
    return autoreleasedIf(layer, layer && layer->initWithColor(color));
}

bool LayerColor::init() { return initWithColor(ColorRGBA(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const ColorRGBA& color) {
    const Size& size = _director->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const ColorRGBA& color, float width, float height) {
    // Layer::init already sizes the layer to the window through the virtual setContentSize; below,
    // the corners are zeroed and then given the requested size. The fill must precede
    // setContentSize, which writes only the right and top coordinates and leaves the zeros for
    // left and bottom.
    Layer::init();
    _blendFunc = BlendFunc::STRAIGHT_ALPHA;
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    _squareVertices.fill(Vec2());
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::getForProgramKey(SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "<LayerColor | Tag = %d>", _tag);
    return buffer;
}

// For 100 x 50 the strip corners become (0,0), (100,0), (0,50), (100,50); the zero coordinates are
// never written here.
void LayerColor::setContentSize(const Size& size) {
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

// Bytes map to 0..1, so 255 gives 1.0 and 128 about 0.502; all four corners get the same colour.
void LayerColor::updateColor() {
    const ColorRGBAFloat color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                               _displayedOpacity / 255.0f);
    _squareColors.fill(color);
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The transform and flags are kept in members because the command runs onDraw later, after
    // draw has returned.
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawFlags = flags;
    renderer->addCommand(&_customCommand);

    // The program has no model-view: the corners go to world space here.
    for (size_t i = 0; i < _squareVertices.size(); ++i) {
        Vec4 position(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        Vec4 out;
        _modelViewTransform.transformVector(position, &out);
        // Dividing by w undoes any projective part; for an affine model-view w stays 1 and the
        // division changes nothing.
        _noMVPVertices[i] = Vec3(out.x / out.w, out.y / out.w, out.z / out.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    program->setBuiltinUniforms(transform);

    GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR);
    // With no buffer bound, the attribute pointers below are read from this object's client-side
    // arrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices.data());
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors.data());
    GLStateCache::setBlendFunc(_blendFunc.src, _blendFunc.dst);
    // The strip order left bottom, right bottom, left top, right top yields two triangles covering
    // the rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

// ---------------------------------------------------------------------------
// LayerGradient

LayerGradient::~LayerGradient() = default;

LayerGradient* LayerGradient::create() {
    auto* layer = new (std::nothrow) LayerGradient();
    return autoreleasedIf(layer, layer && layer->init());
}

LayerGradient* LayerGradient::create(const ColorRGBA& start, const ColorRGBA& end) {
    auto* layer = new (std::nothrow) LayerGradient();
    return autoreleasedIf(layer, layer && layer->initWithColor(start, end));
}

LayerGradient* LayerGradient::create(const ColorRGBA& start, const ColorRGBA& end, const Vec2& along) {
    auto* layer = new (std::nothrow) LayerGradient();
    return autoreleasedIf(layer, layer && layer->initWithColor(start, end, along));
}

bool LayerGradient::init() {
    return initWithColor(ColorRGBA(0, 0, 0, 255), ColorRGBA(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const ColorRGBA& start, const ColorRGBA& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

// The start colour becomes the node's colour with alpha 255, while its alpha is kept in
// _startOpacity, so the node's opacity scales both ends. These fields are set before
// LayerColor::initWithColor because that calls the virtual updateColor, which reads them.
bool LayerGradient::initWithColor(const ColorRGBA& start, const ColorRGBA& end, const Vec2& along) {
    _endColor = ColorRGB(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = along;
    _compressedInterpolation = true;
    return LayerColor::initWithColor(ColorRGBA(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "<LayerGradient | Tag = %d>", _tag);
    return buffer;
}

void LayerGradient::setEndColor(const ColorRGB& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setVector(const Vec2& along) {
    _alongVector = along;
    updateColor();
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();

    const float h = _alongVector.length();
    // A zero vector keeps the flat start colour set by LayerColor::updateColor.
    if (h == 0) return;

    // c is the square root of two and twoC twice it; a corner's weight runs from 0 (end colour) to
    // 1 (start colour).
    constexpr float c = 1.4142135f;
    constexpr float twoC = 2.828427f;
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    // Stretched so that a diagonal still reaches the full colours in the corners.
    if (_compressedInterpolation) {
        // The stretch makes |u.x| + |u.y| equal c. For (0,-1), u becomes (0,-1.414): left bottom
        // gets (1.414 + 0 - 1.414) / 2.828 = 0, the end colour, and left top gets 1, the start
        // colour. A diagonal (0.707, 0.707) stays as is, with the start in the left bottom and the
        // end in the right top.
        const float stretch = c / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * stretch, u.y * stretch);
    }

    // The displayed opacity multiplies both end alphas: displayed 128 and start opacity 255 give a
    // start alpha of about 0.502.
    const float opacity = _displayedOpacity / 255.0f;
    const ColorRGBAFloat s(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                           opacity * _startOpacity / 255.0f);
    const ColorRGBAFloat e(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                           opacity * _endOpacity / 255.0f);
    // Weight 1 gives the start colour s and weight 0 the end colour e, with each channel linear in
    // between.
    auto mix = [&s, &e](float weight) {
        return ColorRGBAFloat(e.r + (s.r - e.r) * weight, e.g + (s.g - e.g) * weight, e.b + (s.b - e.b) * weight,
                              e.a + (s.a - e.a) * weight);
    };
    _squareColors[0] = mix((c + u.x + u.y) / twoC);
    _squareColors[1] = mix((c - u.x + u.y) / twoC);
    _squareColors[2] = mix((c + u.x - u.y) / twoC);
    _squareColors[3] = mix((c - u.x - u.y) / twoC);
}

}  // namespace tessel
