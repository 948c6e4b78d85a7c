// Clipping a layout's subtree to its rectangle: with the stencil buffer
// (one bit per nesting level, children drawn where every enclosing level's
// bit is set) or with the scissor test (the rectangle narrowed to the
// enclosing clipping layouts' rectangles).
#include <GLES2/gl2.h>

#include <string>

#include <algorithm>

#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/log.h"
#include "tessel/math/affine_transform.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/vertex_attrib.h"
#include "tessel/scene/draw_node.h"
#include "tessel/ui/layout.h"

namespace tessel {
namespace ui {

namespace {
// Made once: the key is longer than a string keeps without allocating, and
// it is looked up every frame.
const std::string& uniformColorProgramKey() {
    static const std::string key = SHADER_NAME_POSITION_U_COLOR;
    return key;
}
}  // namespace

namespace {

// Stencil-clipped visits being drawn, minus one.
int s_layer = -1;

// Read from GL on every beginStencilClipping rather than cached; it is 0 when the bound
// framebuffer has no stencil buffer, and then every level skips clipping.
GLint stencilBits() {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

}  // namespace

// The depth of the stencil level now being drawn: -1 outside any stencil-clipped layout, 0 inside
// the outermost one. It changes only while the renderer runs the begin and end commands, not
// during visit.
int Layout::getStencilLayer() { return s_layer; }

// Stencil

void Layout::visitWithStencil(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible layout queues nothing, so its stencil level and its whole subtree are skipped
    // together and s_layer stays balanced.
    if (!_visible) return;

    const uint32_t flags = updateTransformFlags(parentTransform, parentFlags);
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The group keeps every command queued below in one render queue of its own, in the order they
    // are added here.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueId());

    _beforeVisitCmdStencil.init(_globalZOrder);
    // Captures this: the lambda runs later, when the renderer executes the command, so the GL
    // calls happen in draw order rather than during visit.
    _beforeVisitCmdStencil.func = [this] { beginStencilClipping(); };
    renderer->addCommand(&_beforeVisitCmdStencil);

    // The stencil node draws while the test is GL_NEVER with REPLACE on fail, so it only sets this
    // level's bit and writes no colour; without a stencil node the bit stays cleared and none of
    // the children shows.
    if (_clippingStencil) _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this] { endStencilDrawing(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    // Order: children with negative local Z, then protected children with negative Z, then the
    // layout's own draw, then the rest of each list; i and j carry on from where the first loops
    // stopped.
    sortAllChildren();
    sortAllProtectedChildren();
    std::size_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    std::size_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j) _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    // Queued after every child, so the stencil state is restored and s_layer drops only once the
    // whole subtree has drawn.
    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [this] { endStencilClipping(); };
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// Each nested level gets its own bit: s_layer 0 uses bit 1, while s_layer 2 uses bit 4 with
// _mask_layer_le 7. A child then passes only where this level's bit and every enclosing level's
// bit are set.
void Layout::beginStencilClipping() {
    ++s_layer;
    // Deeper than the stencil buffer has bits: the level cannot clip, and its
    // children draw inside the enclosing levels only.
    if (s_layer >= std::min<GLint>(stencilBits(), 31)) {
        static bool warned = false;
        if (!warned) log("Layout: stencil clipping nested deeper than the stencil buffer's bits");
        warned = true;
        _mask_layer_le = 0;
        return;
    }
    const GLuint maskLayer = 1u << s_layer;
    const GLuint maskLayerL = maskLayer - 1;
    _mask_layer_le = maskLayer | maskLayerL;

    // Every stencil setting changed below is read first, so endStencilClipping can put back
    // exactly what was there before this level.
    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = static_cast<GLenum>(value);

    glEnable(GL_STENCIL_TEST);
    // Writes touch only this level's bit, leaving the bits of enclosing levels intact.
    glStencilMask(maskLayer);
    GLboolean depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    _currentDepthWriteMask = depthWriteMask == GL_TRUE;
    glDepthMask(GL_FALSE);

    // Clear this level's bit everywhere, then let the shape set it.
    glStencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();
    glStencilFunc(GL_NEVER, static_cast<GLint>(maskLayer), maskLayer);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

// Children draw where the stencil's low s_layer+1 bits all equal 1. KEEP leaves the buffer
// untouched, so siblings and deeper levels see the same bits, and depth writes come back for the
// children.
void Layout::endStencilDrawing() {
    if (_mask_layer_le == 0) return;
    glDepthMask(_currentDepthWriteMask ? GL_TRUE : GL_FALSE);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_mask_layer_le), _mask_layer_le);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// s_layer drops even for a level that skipped clipping, so it stays paired with the increment in
// beginStencilClipping.
void Layout::endStencilClipping() {
    if (_mask_layer_le != 0) {
        glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
        glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
        glStencilMask(_currentStencilWriteMask);
        if (!_currentStencilEnabled) glDisable(GL_STENCIL_TEST);
    }
    --s_layer;
}

// Identity modelview and projection make the vertices -1..1 cover clip space, so the quad covers
// the whole viewport whatever the layout's transform.
void Layout::drawFullScreenQuadClearStencil() {
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadIdentityMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    _director->loadIdentityMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);

    // When the program is not in the cache, nothing is drawn and this level's bit is not cleared.
    if (GLProgram* program = GLProgramCache::getInstance()->getGLProgram(uniformColorProgramKey())) {
        static const GLfloat kVertices[] = {-1, -1, 1, -1, 1, 1, -1, 1};
        static const GLfloat kWhite[4] = {1, 1, 1, 1};
        program->use();
        program->setUniform4fv(program->getUniformLocation("u_color"), kWhite, 1);
        program->setBuiltinUniforms();
        // With no VAO or array buffer bound, glVertexAttribPointer takes kVertices as a
        // client-side pointer; the fan's four vertices make two triangles.
        GLStateCache::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GLStateCache::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
        glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kVertices);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        // This draw does not go through the renderer's command queue, so it is added to the
        // renderer's batch and vertex counts by hand.
        if (Renderer* renderer = _director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// Scissor

void Layout::visitWithScissor(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A moved layout (or ancestor) clips somewhere else now.
    if ((parentFlags & FLAGS_DIRTY_MASK) || _transformUpdated) _clippingRectDirty = true;

    // Queued before the subtree, so the rectangle from getClippingRect is read and applied when
    // the renderer reaches this layout.
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this] { beginScissorClipping(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this] { endScissorClipping(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::beginScissorClipping() {
    const Rect& clip = getClippingRect();
    // The previous enable state and box are saved for endScissorClipping; the box comes back in
    // window pixels, as glScissor takes it, not in points.
    _scissorOldState = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    _clippingOldRect = Rect(static_cast<float>(box[0]), static_cast<float>(box[1]), static_cast<float>(box[2]),
                            static_cast<float>(box[3]));
    glEnable(GL_SCISSOR_TEST);
    // The rectangle is already narrowed to the enclosing clipping layouts that getClippingRect
    // finds, so it replaces the outer box rather than being intersected with it here;
    // setScissorInPoints converts from points.
    if (GLView* view = _director->getOpenGLView()) {
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    }
}

void Layout::endScissorClipping() {
    // An enclosing scissor layout's later children keep its rectangle.
    if (_scissorOldState) {
        glScissor(static_cast<GLint>(_clippingOldRect.origin.x), static_cast<GLint>(_clippingOldRect.origin.y),
                  static_cast<GLsizei>(_clippingOldRect.size.width), static_cast<GLsizei>(_clippingOldRect.size.height));
    } else {
        // No scissor was on before this layout, so none is left on after it.
        glDisable(GL_SCISSOR_TEST);
    }
}

const Rect& Layout::getClippingRect() {
    // The cached rectangle is reused until visitWithScissor marks it dirty after this layout or an
    // ancestor moves.
    if (!_clippingRectDirty) return _clippingRect;

    // The layout's own bounds in world points (its content rectangle through
    // its node-to-world transform).
    const Rect own = RectApplyAffineTransform(Rect(Vec2(), _contentSize), getNodeToWorldAffineTransform());

    // The nearest enclosing clipping layout, looked up afresh each time: a
    // layout moved elsewhere must not clip to (or read) its old parent.
    _clippingParent = nullptr;
    // Only an unbroken chain of Layout parents is searched: the first non-Layout ancestor ends the
    // search, so clipping layouts above it are not intersected.
    for (Node* parent = _parent; parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) break;
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }

    if (!_clippingParent) {
        _clippingRect = own;
    } else {
        // The outer rectangle is recomputed recursively if that parent is dirty too. Own
        // (0,0,100,100) and outer (50,20,200,50) give x 50..100 and y 20..70, so (50,20,50,50);
        // disjoint rectangles give zero width or height.
        const Rect& outer = _clippingParent->getClippingRect();
        const float x0 = std::max(own.getMinX(), outer.getMinX());
        const float y0 = std::max(own.getMinY(), outer.getMinY());
        const float x1 = std::min(own.getMaxX(), outer.getMaxX());
        const float y1 = std::min(own.getMaxY(), outer.getMaxY());
        _clippingRect = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    _clippingRectDirty = false;
    return _clippingRect;
}

}  // namespace ui
}  // namespace tessel
