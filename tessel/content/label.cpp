/*
 * Builds a label's text either as per-letter quads from a font atlas (TrueType, bitmap font or
 * character map) or as one platform-rendered system-font sprite. Creators and setters only record
 * settings and raise _contentDirty or _systemFontDirty. updateContent, run lazily from the size,
 * line-count and letter getters, then picks the path: with an atlas it counts lines, computes
 * kernings and calls layoutLetters, which places, breaks and aligns letters and writes quads into
 * one batch per atlas page. The label itself is page 0's batch; later pages get child batches kept
 * in _batchNodes. Atlas purge and reset events drop the atlas and later rebuild it from
 * _fontConfig.
 */
#include "tessel/content/label.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "tessel/content/font_atlas_cache.h"
#include "tessel/core/director.h"
#include "tessel/core/event_custom.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_custom.h"
#include "tessel/core/string_utils.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/scene/sprite.h"

namespace tessel {

namespace {

// Capacity of the label's own batch when it gets its first atlas.
constexpr std::ptrdiff_t kLabelBatchCapacity = 30;

// Scales atlas coordinates into texture pixels in buildQuads and enters the distance-field font
// scale in setTrueTypeConfig.
float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

}  // namespace

// Creation

Label* Label::create() {
    // The constructor calls reset, so a new label is a system-font label in "Helvetica" 12.
    auto* label = new (std::nothrow) Label();
    if (!label) return nullptr;
    label->autorelease();
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // These setters only mark the label dirty; the system-font texture is rendered at the first
    // updateContent.
    Label* label = create();
    if (!label) return nullptr;
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setAlignment(hAlignment, vAlignment);
    label->setString(text);
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    Label* label = create();
    if (!label) return nullptr;
    // The size is truncated to whole points, e.g. 12.7 becomes 12. On failure the already
    // autoreleased label is dropped and null returned.
    if (!label->setTrueTypeConfig(TrueTypeConfig(fontFile, static_cast<int>(fontSize)))) return nullptr;
    label->setDimensions(dimensions.width, dimensions.height);
    label->setAlignment(hAlignment, vAlignment);
    label->setString(text);
    return label;
}

Label* Label::createWithTTF(const TrueTypeConfig& config, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    Label* label = create();
    if (!label || !label->setTrueTypeConfig(config)) return nullptr;
    // Only the break width is set; _labelWidth stays 0, so lines are aligned only when there are
    // several and the alignment is not LEFT.
    label->_maxLineWidth = static_cast<float>(maxLineWidth);
    // Passing the current vertical alignment changes only the horizontal one.
    label->setAlignment(hAlignment, label->_vAlignment);
    label->setString(text);
    return label;
}

Label* Label::createWithBMFont(const std::string& bmfontFile, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    Label* label = create();
    if (!label || !label->setBitmapFontFile(bmfontFile, imageOffset)) return nullptr;
    label->_maxLineWidth = static_cast<float>(maxLineWidth);
    label->setAlignment(hAlignment, label->_vAlignment);
    label->setString(text);
    return label;
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startChar) {
    Label* label = create();
    if (!label || !label->setCharMap(charMapFile, itemWidth, itemHeight, startChar)) return nullptr;
    return label;
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar) {
    Label* label = create();
    if (!label || !label->setCharMap(texture, itemWidth, itemHeight, startChar)) return nullptr;
    return label;
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    Label* label = create();
    if (!label || !label->setCharMap(plistFile)) return nullptr;
    return label;
}

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas), _useDistanceField(useDistanceField), _useA8Shader(useA8Shader), _hAlignment(hAlignment),
      _vAlignment(vAlignment) {
    // The batch must be initialised before reset, which clears the quads of its children.
    SpriteBatchNode::init();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
    // The draw callback reads the transform fields stored by the label, so it draws with the
    // transform of the latest visit.
    _customCommand.func = [this] { drawLetters(_drawTransform, _drawTransformUpdated); };

    EventDispatcher* dispatcher = _director->getEventDispatcher();
    if (dispatcher) {
        // Both listeners are tied to this node and capture this; the handlers compare the event's
        // user data with the atlas to react only to their own.
        dispatcher->addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create(EVENT_PURGE_FONT_ATLAS, [this](EventCustom* e) { onPurgeFontAtlas(e); }),
            this);
        dispatcher->addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create(EVENT_RESET_FONT_ATLAS, [this](EventCustom* e) { onResetFontAtlas(e); }),
            this);
    }
}

Label::~Label() {
    // Gives back the reference the label holds on its atlas through the cache.
    if (_fontAtlas) FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = nullptr;
}

void Label::removeAllChildrenOwn() {
    // Through the batch node, so that no descendant is left pointing here.
    SpriteBatchNode::removeAllChildrenWithCleanup(true);
    // The children were just removed, so these raw pointers would otherwise dangle.
    _textSprite = nullptr;
    _shadowNode = nullptr;
}

void Label::reset() {
    _fontConfig = TrueTypeConfig();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    // Only page 0 remains, batched by the label itself.
    _batchNodes.assign(1, this);
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _currentLabelType = LabelFontKind::SYSTEM_FONT;
    _currLabelEffect = TextEffect::NORMAL;
    _shadowBlurRadius = 0;
    removeAllChildrenOwn();
    _textColor = ColorRGBA::WHITE;
    _textColorF = ColorRGBAFloat::WHITE;
    Node::setColor(ColorRGB::WHITE);
    _shadowEnabled = false;
    _blendFuncDirty = false;
    _purgedAtlas = nullptr;
    // Done last, so the node is left at the user's own scale with _fontScale 1.
    restoreFontScale();
}

// _scaleX holds the user scale times _fontScale. With _fontScale 0.48 and _scaleX 0.48 the user
// scale is 1, which becomes the node scale again.
void Label::restoreFontScale() {
    if (_fontScale == 1.0f) return;
    const float userScaleX = _scaleX / _fontScale;
    const float userScaleY = _scaleY / _fontScale;
    _fontScale = 1.0f;
    Node::setScale(userScaleX, userScaleY);
}

// Fonts

bool Label::setTrueTypeConfig(const TrueTypeConfig& config) {
    // The atlas comes with a reference for the caller; setFontAtlas takes it over.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config);
    if (!atlas) {
        // On failure the label falls back to the system-font defaults and returns false.
        reset();
        return false;
    }
    _systemFontDirty = false;
    _currentLabelType = LabelFontKind::TRUE_TYPE;
    // Called before _fontConfig and the effect are set; for TrueType, setFontAtlas leaves the
    // shader to the code below.
    setFontAtlas(atlas, config.distanceFieldEnabled, true);
    _fontConfig = config;
    // An outline turns the distance field off, so outlined text is drawn at its real size with
    // _fontScale 1.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = TextEffect::OUTLINE;
        updateShaderProgram();
        restoreFontScale();
    } else {
        _currLabelEffect = TextEffect::NORMAL;
        updateShaderProgram();
        if (_fontConfig.distanceFieldEnabled) {
            // Distance-field letters are rendered at one size and scaled.
            const float userScaleX = _scaleX / _fontScale;
            const float userScaleY = _scaleY / _fontScale;
            // With fontSize 24, kDistanceFontSize 50 and content scale 1, _fontScale is 0.48; a
            // user scale of 2 gives a node scale of 0.96.
            _fontScale = static_cast<float>(_fontConfig.fontSize) / FontFreeType::kDistanceFontSize * contentScale();
            Node::setScale(userScaleX * _fontScale, userScaleY * _fontScale);
        } else {
            restoreFontScale();
        }
    }
    return true;
}

bool Label::setBitmapFontFile(const std::string& file, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(file, imageOffset);
    if (!atlas) {
        reset();
        return false;
    }
    _bmFontPath = file;
    _currentLabelType = LabelFontKind::BITMAP_FONT;
    // Bitmap fonts and character maps use neither a distance field nor the A8 shader.
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startChar) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startChar);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelFontKind::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startChar);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelFontKind::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelFontKind::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

// The caller passes a reference that the label takes over, whether the atlas is kept or handed
// back.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceField, bool useA8Shader) {
    if (atlas == _fontAtlas) {
        // The caller's extra reference goes back.
        FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    if (_fontAtlas) FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = atlas;
    _purgedAtlas = nullptr;
    // A null atlas leaves the label without one, so the next updateContent renders the system
    // font.
    if (!_fontAtlas) return;
    // Batches of the old atlas's pages draw nothing from the new one.
    for (size_t i = 1; i < _batchNodes.size(); ++i) Node::removeChild(_batchNodes[i], true);
    _batchNodes.assign(1, this);
    Texture2D* page = _fontAtlas->getTexture(0);
    // A label already initialised keeps its texture atlas and only swaps the texture; the first
    // atlas creates it with room for 30 quads.
    if (_textureAtlas) {
        _textureAtlas->removeAllQuads();
        setTexture(page);
    } else {
        initFromTexture(page, kLabelBatchCapacity);
    }
    _lineHeight = _fontAtlas->getLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceField;
    _useA8Shader = useA8Shader;
    // TrueType effects and shaders are set by setTrueTypeConfig after this call, so only other
    // kinds are reset to NORMAL here.
    if (_currentLabelType != LabelFontKind::TRUE_TYPE) {
        _currLabelEffect = TextEffect::NORMAL;
        updateShaderProgram();
    }
}

// System font

void Label::setSystemFontName(const std::string& fontName) {
    // An equal name is ignored so that the system-font texture is not rendered again.
    if (fontName == _systemFont) return;
    _systemFont = fontName;
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize == _systemFontSize) return;
    _systemFontSize = fontSize;
    _systemFontDirty = true;
}

void Label::setFontDescription(const FontDescription& description) {
    // Once given, the description is used as it stands by createSpriteForSystemFont instead of
    // being built from the label's own font, size, alignment and colours.
    _fontDescription = description;
    if (description.shadow.enabled) {
        // The shadow becomes the label's own shadow sprite, so the platform must not draw it as
        // well; an opacity of 0.5 gives alpha 127.
        _fontDescription.shadow.enabled = false;
        enableShadow(ColorRGBA(0, 0, 0, static_cast<uint8_t>(description.shadow.opacity * 255.0f)),
                     description.shadow.offset, static_cast<int>(description.shadow.blur));
    }
    _fontDescriptionGiven = true;
}

// Text and layout settings

void Label::setString(const std::string& text) {
    // Equal text changes nothing and leaves the label clean.
    if (text == _utf8Text) return;
    _utf8Text = text;
    _contentDirty = true;
    std::u16string converted;
    // If conversion fails, _currentText keeps the old text while _utf8Text holds the new one;
    // updateContent converts again.
    if (StringUtils::UTF8ToUTF16(text, converted)) _currentText = converted;
}

int Label::getStringNumLines() const {
    // The lazy rebuild is done through const_cast; _lineCount starts at -1, which the clamp
    // reports as 0.
    if (_contentDirty || _systemFontDirty) const_cast<Label*>(this)->updateContent();
    return std::max(_lineCount, 0);
}

void Label::setDimensions(float width, float height) {
    if (width == _labelWidth && height == _labelHeight) return;
    _labelWidth = width;
    _labelHeight = height;
    // The width is also the line-break width: setDimensions(200, 0) breaks lines at 200 and aligns
    // them within it.
    _maxLineWidth = width;
    _contentDirty = true;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (breakWithoutSpace == _lineBreakWithoutSpaces) return;
    _lineBreakWithoutSpaces = breakWithoutSpace;
    _contentDirty = true;
}

// The node scale always carries _fontScale; with _fontScale 0.48, setScale(2) sets 0.96 while
// getScaleX still returns 2.
void Label::setScale(float scale) { Node::setScale(scale * _fontScale); }

void Label::setScale(float scaleX, float scaleY) { Node::setScale(scaleX * _fontScale, scaleY * _fontScale); }

void Label::setScaleX(float scaleX) { Node::setScaleX(scaleX * _fontScale); }

float Label::getScaleX() const { return _scaleX / _fontScale; }

void Label::setScaleY(float scaleY) { Node::setScaleY(scaleY * _fontScale); }

float Label::getScaleY() const { return _scaleY / _fontScale; }

const Size& Label::getContentSize() const {
    // Brings the size up to date before returning it, which also keeps getBoundingBox current.
    if (_systemFontDirty || _contentDirty) const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    // Called only to run the lazy rebuild before the node computes the box.
    getContentSize();
    return Node::getBoundingBox();
}

// Ignored; the label adds its own sprites and batches through Node::addChild directly.
void Label::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/) {}

std::string Label::getDescription() const {
    std::string text;
    StringUtils::UTF16ToUTF8(_currentText, text);
    // The fixed part is 26 characters plus at most 11 for the tag and the terminator, so 48 bytes
    // always hold it.
    char head[48];
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = '", _tag);
    return head + text + "'>";
}

// Rebuilding

void Label::updateContent() {
    // After a purge there is nothing to lay out until the reset event; the dirty flag is cleared
    // so that getters don't retry each time.
    if (_purgedAtlas) {
        _contentDirty = false;
        return;
    }
    if (_systemFontDirty) {
        // A changed system font drops any atlas, so the text is rendered as a system-font sprite
        // below.
        if (_fontAtlas) {
            _batchNodes.assign(1, this);
            FontAtlasCache::releaseFontAtlas(_fontAtlas);
            _fontAtlas = nullptr;
        }
        _systemFontDirty = false;
    }
    // The previous system-font sprite and its shadow are discarded before either path builds anew.
    if (_textSprite) {
        Node::removeChild(_textSprite, true);
        _textSprite = nullptr;
        if (_shadowNode) {
            Node::removeChild(_shadowNode, true);
            _shadowNode = nullptr;
        }
    }
    if (_fontAtlas) {
        std::u16string converted;
        if (StringUtils::UTF8ToUTF16(_utf8Text, converted)) _currentText = converted;
        countLines();
        computeKernings(_currentText);
        layoutLetters();
    } else {
        createSpriteForSystemFont();
        if (_shadowEnabled) createShadowSpriteForSystemFont();
    }
    _contentDirty = false;
}

void Label::layoutLetters() {
    // With no atlas or an empty text every page is emptied and the size is zero.
    if (!_fontAtlas || _currentText.empty()) {
        _lettersShown = 0;
        for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
        setContentSize(Size::ZERO);
        return;
    }
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
    // Preparing letters can add atlas pages, so batches for new pages are created only afterwards.
    _fontAtlas->prepareLetters(_currentText);

    // Each new page gets a child batch anchored at its top-left at the origin; if one cannot be
    // made, letters of later pages are skipped by buildQuads's page check.
    for (int page = static_cast<int>(_batchNodes.size()); page < _fontAtlas->getPageCount(); ++page) {
        SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(_fontAtlas->getTexture(page));
        if (!batch) break;
        batch->setAnchorPoint(Vec2(0.0f, 1.0f));
        batch->setPosition(Vec2::ZERO);
        Node::addChild(batch, 0, -1);
        _batchNodes.push_back(batch);
    }

    placeLetters();
    // Placing once first gives the unbroken width; only text wider than the break width is broken
    // and placed again.
    if (_maxLineWidth > 0.0f && _contentSize.width > _maxLineWidth) {
        breakLines();
        placeLetters();
    }
    if (_labelWidth > 0.0f || (_lineCount > 1 && _hAlignment != TextHAlignment::LEFT)) alignLines();

    // Letter sprites handed out earlier follow their letters.
    const int length = static_cast<int>(_currentText.size());
    std::vector<Node*> stale;
    for (SpriteBatchNode* batch : _batchNodes) {
        for (Node* child : batch->getChildren()) {
            const int tag = child->getTag();
            if (tag >= length) {
                stale.push_back(child);
            } else if (tag >= 0 && tag < _lettersShown) {
                if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                    const LetterRecord& record = _letterRecords[static_cast<size_t>(tag)];
                    const LetterDefinition& d = record.definition;
                    sprite->setTexture(_fontAtlas->getTexture(d.textureId));
                    sprite->setTextureRect(Rect(d.u, d.v, d.width, d.height));
                }
            }
        }
    }
    // Removed after the loops so that no child list changes while it is iterated.
    for (Node* child : stale) {
        if (auto* batch = dynamic_cast<SpriteBatchNode*>(child->getParent())) batch->removeChild(child, true);
    }

    buildQuads();
    updateColor();
}

void Label::buildQuads() {
    const float scale = contentScale();
    for (int i = 0; i < _lettersShown; ++i) {
        LetterRecord& record = _letterRecords[static_cast<size_t>(i)];
        const LetterDefinition& d = record.definition;
        // Letters without an image or on a page without a batch get no quad.
        if (!d.valid || d.textureId < 0 || static_cast<size_t>(d.textureId) >= _batchNodes.size()) continue;
        SpriteBatchNode* batch = _batchNodes[static_cast<size_t>(d.textureId)];
        TextureAtlas* atlas = batch->getTextureAtlas();
        const Texture2D* texture = atlas->getTexture();
        if (!texture || texture->getPixelWidth() <= 0 || texture->getPixelHeight() <= 0) continue;
        // Quads are appended; with capacity 30 and index 30 the new capacity is (30*4+4)/3 + 31 =
        // 72, and a letter whose growth fails is skipped.
        const std::ptrdiff_t index = atlas->getTotalQuads();
        if (index >= atlas->getCapacity() && !atlas->resizeCapacity((atlas->getCapacity() * 4 + 4) / 3 + index + 1)) {
            continue;
        }

        const float textureWidth = static_cast<float>(texture->getPixelWidth());
        const float textureHeight = static_cast<float>(texture->getPixelHeight());
        // Letter coordinates are scaled by the content scale to texture pixels: u 10 at scale 2 on
        // a 512-pixel page gives 20/512.
        const float left = d.u * scale / textureWidth;
        const float right = (d.u + d.width) * scale / textureWidth;
        const float top = d.v * scale / textureHeight;
        const float bottom = (d.v + d.height) * scale / textureHeight;
        const float x1 = record.position.x;
        // The position is the image's top-left corner, so the bottom edge lies one letter height
        // below it.
        const float y2 = record.position.y;
        const float x2 = x1 + d.width;
        const float y1 = y2 - d.height;

        SpriteQuad quad{};
        quad.tl.position = Vec3(x1, y2, 0.0f);
        quad.bl.position = Vec3(x1, y1, 0.0f);
        quad.tr.position = Vec3(x2, y2, 0.0f);
        quad.br.position = Vec3(x2, y1, 0.0f);
        quad.tl.texCoord = TexCoord(left, top);
        quad.bl.texCoord = TexCoord(left, bottom);
        quad.tr.texCoord = TexCoord(right, top);
        quad.br.texCoord = TexCoord(right, bottom);
        // The quad index is saved so that letter sprites can write into this quad.
        record.atlasIndex = static_cast<int>(index);
        atlas->insertQuad(quad, index);
    }
    // Letter sprites keep writing into their letters' quads.
    for (SpriteBatchNode* batch : _batchNodes) {
        for (Node* child : batch->getChildren()) {
            const int tag = child->getTag();
            auto* sprite = tag >= 0 && tag < _lettersShown ? dynamic_cast<Sprite*>(child) : nullptr;
            if (!sprite) continue;
            sprite->setAtlasIndex(_letterRecords[static_cast<size_t>(tag)].atlasIndex);
            // Marked dirty so that each sprite rewrites its quad at its new index.
            sprite->setDirty(true);
        }
    }
}

// Letters

Sprite* Label::getLetter(int index) {
    // System-font text is one texture and has no letter sprites.
    if (_systemFontDirty || _currentLabelType == LabelFontKind::SYSTEM_FONT) return nullptr;
    if (_contentDirty) updateContent();
    // A label still showing a system-font sprite has no letter quads.
    if (_textSprite || index < 0 || index >= _lettersShown) return nullptr;
    const LetterRecord& record = _letterRecords[static_cast<size_t>(index)];
    const LetterDefinition& d = record.definition;
    if (!d.valid || d.textureId < 0 || static_cast<size_t>(d.textureId) >= _batchNodes.size()) return nullptr;
    SpriteBatchNode* batch = _batchNodes[static_cast<size_t>(d.textureId)];
    // A sprite made earlier is found by its tag, the letter's index, and returned again.
    if (auto* existing = dynamic_cast<Sprite*>(batch->getChildByTag(index))) return existing;

    Sprite* letter = Sprite::createFromTexture(_fontAtlas->getTexture(d.textureId), Rect(d.u, d.v, d.width, d.height));
    if (!letter) return nullptr;
    letter->setBatchNode(batch);
    // The record holds the top-left corner; half the letter's size moves it to the letter's
    // centre.
    letter->setPosition(Vec2(record.position.x + d.width / 2.0f, record.position.y - d.height / 2.0f));
    letter->setOpacity(_realOpacity);
    // The sprite takes over the letter's quad instead of adding one, tagged with the letter's
    // index.
    batch->addSpriteNoQuad(letter, record.atlasIndex, index);
    letter->setAtlasIndex(record.atlasIndex);
    return letter;
}

// System font

void Label::createSpriteForSystemFont() {
    _currentLabelType = LabelFontKind::SYSTEM_FONT;
    // Without an explicit description, one is built from the label's font, size, alignment,
    // dimensions and text colour; the size is truncated, so 12.5 becomes 12.
    if (!_fontDescriptionGiven) {
        _fontDescription.fontName = _systemFont;
        _fontDescription.fontSize = static_cast<int>(_systemFontSize);
        _fontDescription.horizontalAlignment = _hAlignment;
        _fontDescription.verticalAlignment = _vAlignment;
        _fontDescription.dimensions = Size(_labelWidth, _labelHeight);
        _fontDescription.fillColor = ColorRGB(_textColor.r, _textColor.g, _textColor.b);
        _fontDescription.fillAlpha = _textColor.a;
        _fontDescription.shadow.enabled = false;
        // Outlines are stroked only while OUTLINE is the effect and the size is positive.
        if (_currLabelEffect == TextEffect::OUTLINE && _outlineSize > 0) {
            _fontDescription.stroke.enabled = true;
            _fontDescription.stroke.color = ColorRGB(_effectColor.r, _effectColor.g, _effectColor.b);
            _fontDescription.stroke.alpha = _effectColor.a;
            _fontDescription.stroke.size = static_cast<float>(_outlineSize);
        } else {
            _fontDescription.stroke.enabled = false;
        }
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return;
    // A text that cannot be rendered leaves no sprite and a zero size.
    if (!texture->initFromText(_utf8Text.c_str(), _fontDescription)) {
        texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    Sprite* sprite = Sprite::createFromTexture(texture);
    // Drops the reference taken by new; the sprite uses the texture from here on.
    texture->release();
    if (!sprite) return;
    sprite->setCameraMask(getCameraMask());
    sprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(sprite->getContentSize());
    if (_blendFuncDirty) sprite->setBlendFunc(_blendFunc);
    Node::addChild(sprite, 0, -1);
    sprite->updateDisplayedColor(_displayedColor);
    sprite->updateDisplayedOpacity(_displayedOpacity);
    _textSprite = sprite;
}

void Label::createShadowSpriteForSystemFont() {
    if (!_textSprite) return;
    Sprite* shadow = nullptr;
    // Without a stroke and with a shadow in the text's own colour and alpha, the text texture is
    // reused; otherwise the text is rendered again with fill and stroke in the shadow colour.
    if (!_fontDescription.stroke.enabled && _fontDescription.fillColor == _shadowColor &&
        _fontDescription.fillAlpha == _shadowOpacity) {
        shadow = Sprite::createFromTexture(_textSprite->getTexture());
    } else {
        FontDescription description = _fontDescription;
        description.fillColor = _shadowColor;
        description.fillAlpha = _shadowOpacity;
        description.stroke.color = _shadowColor;
        description.stroke.alpha = _shadowOpacity;
        auto* texture = new (std::nothrow) Texture2D();
        if (!texture) return;
        if (texture->initFromText(_utf8Text.c_str(), description)) shadow = Sprite::createFromTexture(texture);
        texture->release();
    }
    if (!shadow) return;
    if (_blendFuncDirty) shadow->setBlendFunc(_blendFunc);
    shadow->setCameraMask(getCameraMask());
    shadow->setAnchorPoint(Vec2::ZERO);
    // The shadow is offset by the shadow offset from the text sprite's origin.
    shadow->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    Node::addChild(shadow, 0, -1);
    shadow->updateDisplayedColor(_displayedColor);
    shadow->updateDisplayedOpacity(_displayedOpacity);
    _shadowNode = shadow;
}

// Atlas events

void Label::onPurgeFontAtlas(EventCustom* event) {
    // Only TrueType labels drawing from the purged atlas respond.
    if (!_fontAtlas || _currentLabelType != LabelFontKind::TRUE_TYPE || event->getUserData() != _fontAtlas) return;
    removeAllChildrenOwn();
    _batchNodes.assign(1, this);
    // Only the atlas's identity is kept, to recognise its reset event; the
    // label draws nothing until then.
    _purgedAtlas = _fontAtlas;
    _fontAtlas = nullptr;
    FontAtlasCache::releaseFontAtlas(_purgedAtlas);
    // The label is page 0's batch, so its own quads are cleared as well.
    _textureAtlas->removeAllQuads();
    _lettersShown = 0;
}

void Label::onResetFontAtlas(EventCustom* event) {
    // Only the atlas this label gave back on a purge triggers a rebuild.
    if (!_purgedAtlas || _currentLabelType != LabelFontKind::TRUE_TYPE || event->getUserData() != _purgedAtlas) {
        return;
    }
    // Cleared first so that updateContent lays letters out again after the new atlas is set.
    _purgedAtlas = nullptr;
    // A copy is passed because setTrueTypeConfig overwrites _fontConfig, by assignment or through
    // reset on failure.
    const TrueTypeConfig config = _fontConfig;
    setTrueTypeConfig(config);
}

}  // namespace tessel
