// Drawing a label: the program of its font and effect, the letter quads'
// colours, the shadow pass and the effects.
#include <algorithm>

#include "tessel/content/font_atlas_cache.h"
#include "tessel/content/label.h"
#include "tessel/core/director.h"
#include "tessel/renderer/gl_program.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/scene/sprite.h"

namespace tessel {

namespace {

// Maps each byte channel into 0..1; for example, 255 becomes 1.0 and 51 becomes 0.2.
ColorRGBAFloat toFloat(const ColorRGBA& c) { return ColorRGBAFloat(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

void setColorUniform(GLProgram* program, GLint location, const ColorRGBAFloat& c) {
    program->setUniform4f(location, c.r, c.g, c.b, c.a);
}

}  // namespace

// Programs

void Label::updateShaderProgram() {
    // Selects the program by effect. GLOW needs a distance-field font, and without one it returns
    // with the current program unchanged. NORMAL picks distance field, then A8, then the plain
    // textured program. Other effects also keep the current program.
    const char* key = nullptr;
    switch (_currLabelEffect) {
        case TextEffect::GLOW:
            if (!_useDistanceField) return;
            key = SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
            break;
        case TextEffect::OUTLINE:
            key = SHADER_NAME_LABEL_OUTLINE;
            break;
        case TextEffect::NORMAL:
            key = _useDistanceField ? SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
                                    : (_useA8Shader ? SHADER_NAME_LABEL_NORMAL : SHADER_NAME_POSITION_TEXTURE_COLOR);
            break;
        default:
            return;
    }
    setGLProgramState(GLProgramState::getForProgramKey(key));
    GLProgram* program = getGLProgram();
    // With NORMAL there is no effect-colour uniform, so its location is -1. Both locations are -1
    // when no program is set.
    _uniformEffectColor = program && _currLabelEffect != TextEffect::NORMAL ? program->getUniformLocation("u_effectColor")
                                                                              : -1;
    _uniformTextColor = program ? program->getUniformLocation("u_textColor") : -1;
}

// Colours

void Label::setTextColor(const ColorRGBA& color) {
    _textColor = color;
    // The float copy is what drawLetters hands to the shader for TrueType labels.
    _textColorF = toFloat(color);
    // System-font text is rendered with its fill colour and alpha, so a colour that differs from
    // the description marks the content for rebuilding.
    if (_currentLabelType == LabelFontKind::SYSTEM_FONT &&
        (ColorRGB(color.r, color.g, color.b) != _fontDescription.fillColor ||
         color.a != _fontDescription.fillAlpha)) {
        _contentDirty = true;
    }
}

void Label::updateDisplayedColor(const ColorRGB& parentColor) {
    // Each channel is scaled by the parent's; for example, 200 under a parent of 128 becomes
    // 200*128/255, which is about 100.4 and is stored as 100. The text sprite and the shadow node
    // receive the result.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_textSprite) _textSprite->updateDisplayedColor(_displayedColor);
    if (_shadowNode) _shadowNode->updateDisplayedColor(_displayedColor);
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Opacity combines in the same way and is passed down to the same children.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_textSprite) _textSprite->updateDisplayedOpacity(_displayedOpacity);
    if (_shadowNode) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
}

void Label::setOpacityModifyRGB(bool modify) {
    // Returning when the flag is unchanged avoids rewriting every quad.
    if (modify == _isOpacityModifyRGB) return;
    _isOpacityModifyRGB = modify;
    updateColor();
}

// Writes one colour into all four corners of every quad in every batch.
void Label::updateColor() {
    if (!_textureAtlas) return;
    ColorRGBA color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_isOpacityModifyRGB) {
        // With premultiplied alpha, each channel is scaled by opacity; for example, 200 at opacity
        // 128 becomes 100.
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255.0f);
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (!atlas || atlas->getTotalQuads() == 0) continue;
        SpriteQuad* quads = atlas->getQuads();
        for (std::ptrdiff_t i = 0; i < atlas->getTotalQuads(); ++i) {
            quads[i].tl.color = quads[i].bl.color = quads[i].tr.color = quads[i].br.color = color;
        }
    }
}

// The text sprite and the shadow node take the same blend function as the batch, and the dirty
// flag records the change.
void Label::setBlendFunc(const BlendFunc& blendFunc) {
    SpriteBatchNode::setBlendFunc(blendFunc);
    _blendFuncDirty = true;
    if (_textSprite) _textSprite->setBlendFunc(blendFunc);
    if (_shadowNode) _shadowNode->setBlendFunc(blendFunc);
}

// The children get the same mask, so one camera sees the text, the sprite and the shadow together.
void Label::setCameraMask(unsigned short mask, bool applyChildren) {
    SpriteBatchNode::setCameraMask(mask, applyChildren);
    if (_textSprite) _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowNode) _shadowNode->setCameraMask(mask, applyChildren);
}

// Effects

void Label::enableShadow(const ColorRGBA& color, const Size& offset, int /*blurRadius*/) {
    _shadowDirty = true;
    _shadowEnabled = true;
    // The offset is stored in pixels; for example, (2,-2) at scale 2 becomes (4,-4).
    const float scale = _director->getContentScaleFactor();
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    // Blurred shadows are not drawn: the radius stays 0.
    _shadowBlurRadius = 0;
    // The previous colour is read back from the float copy, which is overwritten only at the end,
    // so the comparison below still sees the old shadow.
    const ColorRGB previous(static_cast<uint8_t>(_shadowColorF.r * 255.0f), static_cast<uint8_t>(_shadowColorF.g * 255.0f),
                            static_cast<uint8_t>(_shadowColorF.b * 255.0f));
    const auto previousOpacity = static_cast<uint8_t>(_shadowColorF.a * 255.0f);
    _shadowColor = ColorRGB(color.r, color.g, color.b);
    _shadowOpacity = color.a;

    // The shadow sprite is touched only when a system-font text sprite exists and no rebuild is
    // pending. A colour change recreates the sprite, and an unchanged colour only moves it.
    if (!_systemFontDirty && !_contentDirty && _textSprite) {
        if (_shadowNode) {
            if (previous != _shadowColor || previousOpacity != _shadowOpacity) {
                Node::removeChild(_shadowNode, true);
                _shadowNode = nullptr;
                createShadowSpriteForSystemFont();
            } else {
                _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            }
        } else {
            createShadowSpriteForSystemFont();
        }
    }
    _shadowColorF = toFloat(color);
}

void Label::enableOutline(const ColorRGBA& color, int outlineSize) {
    // A size of zero or less is ignored unless an outline is already current.
    if (outlineSize <= 0 && _currLabelEffect != TextEffect::OUTLINE) return;
    // TrueType labels get the colour as floats, and the font config is replaced only when the size
    // really changes. Other kinds switch to OUTLINE and mark the content dirty.
    if (_currentLabelType == LabelFontKind::TRUE_TYPE) {
        _effectColorF = toFloat(color);
        if (outlineSize > 0 && outlineSize != _fontConfig.outlineSize) {
            TrueTypeConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            setTrueTypeConfig(config);
        }
    } else if (_effectColor != color || _outlineSize != outlineSize) {
        _effectColor = color;
        _effectColorF = toFloat(color);
        _outlineSize = outlineSize;
        _currLabelEffect = TextEffect::OUTLINE;
        _contentDirty = true;
    }
}

void Label::enableGlow(const ColorRGBA& color) {
    // Glow applies only to TrueType. It turns on distance fields with outline 0, marks the content
    // dirty, and then selects the glow program.
    if (_currentLabelType != LabelFontKind::TRUE_TYPE) return;
    if (!_fontConfig.distanceFieldEnabled) {
        TrueTypeConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTrueTypeConfig(config);
        _contentDirty = true;
    }
    _currLabelEffect = TextEffect::GLOW;
    _effectColor = color;
    _effectColorF = toFloat(color);
    updateShaderProgram();
}

void Label::disableEffect() {
    disableEffect(TextEffect::GLOW);
    disableEffect(TextEffect::OUTLINE);
    disableEffect(TextEffect::SHADOW);
}

void Label::disableEffect(TextEffect effect) {
    switch (effect) {
        case TextEffect::OUTLINE:
            // For TrueType, the outline size goes back to 0 in the font config. The content is
            // marked dirty in every case so that it rebuilds without the outline.
            if (_currLabelEffect != TextEffect::OUTLINE) return;
            if (_currentLabelType == LabelFontKind::TRUE_TYPE) {
                TrueTypeConfig config = _fontConfig;
                config.outlineSize = 0;
                setTrueTypeConfig(config);
            }
            _currLabelEffect = TextEffect::NORMAL;
            _contentDirty = true;
            break;
        case TextEffect::SHADOW:
            if (!_shadowEnabled) return;
            _shadowEnabled = false;
            if (_shadowNode) {
                Node::removeChild(_shadowNode, true);
                _shadowNode = nullptr;
            }
            break;
        case TextEffect::GLOW:
            if (_currLabelEffect != TextEffect::GLOW) return;
            // Reselecting the program after returning to NORMAL drops the glow program.
            _currLabelEffect = TextEffect::NORMAL;
            updateShaderProgram();
            break;
        case TextEffect::ALL:
            // Each case returns early when its effect is already off, so ALL is safe to call in
            // any state.
            disableEffect(TextEffect::SHADOW);
            disableEffect(TextEffect::GLOW);
            disableEffect(TextEffect::OUTLINE);
            break;
        default:
            break;
    }
}

// Visit and draw

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible label or empty text is neither rebuilt nor drawn.
    if (!_visible || _utf8Text.empty()) return;
    if (_systemFontDirty || _contentDirty) updateContent();

    const uint32_t flags = updateTransformFlags(parentTransform, parentFlags);
    // The shadow's transform is computed by shifting the position by the offset, taking the
    // transform, and restoring the position. Marking the transform dirty both times keeps the
    // shifted position out of the node's own transform. This runs only when the shadow or the
    // transform changed.
    if (_shadowEnabled && _shadowBlurRadius <= 0 && (_shadowDirty || (flags & FLAGS_DIRTY_MASK))) {
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        markTransformDirty();
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        markTransformDirty();
        _transformUpdated = false;
        _shadowDirty = false;
    }
    // Camera culling applies only when letters are drawn directly; the text sprite is visited
    // either way.
    if (!_textSprite && !isSeenByVisitingCamera()) return;

    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_textSprite) {
        // The shadow node is visited first, so the text draws over it.
        if (_shadowNode) _shadowNode->visit(renderer, _modelViewTransform, flags);
        _textSprite->visit(renderer, _modelViewTransform, flags);
    } else {
        draw(renderer, _modelViewTransform, flags);
    }
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    const bool transformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
    // Visibility is recomputed only when the transform changed; otherwise the last result decides.
    if (transformUpdated) {
        _insideBounds = renderer->isBoxVisible(transform, _contentSize);
        if (!_insideBounds) return;
    } else if (!_insideBounds) {
        return;
    }
    // The command is queued with the transform, which is stored together with whether it changed.
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawTransformUpdated = transformUpdated;
    renderer->addCommand(&_customCommand);
}

void Label::drawLetters(const Mat4& transform, bool /*transformUpdated*/) {
    if (!_textureAtlas || !_fontAtlas) return;
    // A single batch with no quads has nothing to draw.
    if (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0) return;
    GLProgram* program = getGLProgram();
    if (!program) return;
    // Letters prepared this frame reach their pages once, before the first
    // label that shows them draws.
    _fontAtlas->updateTextures();
    program->use();
    GLStateCache::setBlendFunc(_blendFunc.src, _blendFunc.dst);

    // Skips empty atlases and counts six vertices a quad; for example, 10 quads count 60 vertices.
    auto drawBatches = [this] {
        for (SpriteBatchNode* batch : _batchNodes) {
            TextureAtlas* atlas = batch->getTextureAtlas();
            if (atlas->getTotalQuads() == 0) continue;
            atlas->drawQuads();
            Renderer* renderer = _director->getRenderer();
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(atlas->getTotalQuads() * 6);
        }
    };

    // The shadow pass draws before the text, at the shadow transform.
    if (_shadowEnabled) {
        if (_currentLabelType == LabelFontKind::TRUE_TYPE) {
            // TrueType shadows are drawn by setting both the text and the effect uniforms to the
            // shadow colour.
            setColorUniform(program, _uniformTextColor, _shadowColorF);
            setColorUniform(program, _uniformEffectColor, _shadowColorF);
            program->setBuiltinUniforms(_shadowTransform);
            for (Node* child : _children) child->updateTransform();
            drawBatches();
        } else {
            // Other kinds swap in the shadow colour and opacity for this pass and restore the
            // label's own values afterward.
            const ColorRGB ownColor = _realColor;
            const uint8_t ownOpacity = _displayedOpacity;
            _displayedOpacity = _shadowOpacity;
            setColor(_shadowColor);
            program->setBuiltinUniforms(_shadowTransform);
            for (Node* child : _children) child->updateTransform();
            drawBatches();
            _displayedOpacity = ownOpacity;
            setColor(ownColor);
        }
    }

    // The effect colour is sent only for outline and glow, the effects whose programs read it.
    if (_currentLabelType == LabelFontKind::TRUE_TYPE) {
        setColorUniform(program, _uniformTextColor, _textColorF);
        if (_currLabelEffect == TextEffect::OUTLINE || _currLabelEffect == TextEffect::GLOW) {
            setColorUniform(program, _uniformEffectColor, _effectColorF);
        }
    }
    program->setBuiltinUniforms(transform);
    for (Node* child : _children) {
        // The shadow pass updates every child, while the main pass updates only children with a
        // tag of 0 or more.
        if (child->getTag() >= 0) child->updateTransform();
    }
    drawBatches();
}

}  // namespace tessel
