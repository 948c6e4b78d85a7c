#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/content/font_atlas.h"
#include "tessel/content/font_free_type.h"
#include "tessel/math/color.h"
#include "tessel/math/mat4.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/font_description.h"
#include "tessel/scene/label_protocol.h"
#include "tessel/scene/sprite_batch_node.h"

namespace tessel {

class EventCustom;
class Sprite;
class Texture2D;

enum class LabelFontKind : int {
    TRUE_TYPE = 0,
    BITMAP_FONT = 1,
    CHAR_MAP = 2,
    SYSTEM_FONT = 3,
};

// ALL only as an argument of disableEffect.
enum class TextEffect : int {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ALL = 4,
};

// One UTF-16 unit of a laid-out text: its letter, where the letter image's
// top-left corner lies in the label (points), its size and where its quad
// sits in its page's batch.
struct LetterRecord {
    LetterDefinition definition;
    Vec2 position;
    Size contentSize;
    int atlasIndex = 0;
};

// A node showing a text: from a TrueType font, a bitmap font or a character
// map (one quad per letter, in the batch of the atlas page holding its
// image), or in a system font the platform renders into one texture.
// Setters only mark the label dirty; the letters are laid out again at the
// next visit, or when the content size, bounding box or a letter is asked
// for.
class Label : public SpriteBatchNode, public LabelProtocol {
public:
    // The atlas events: their user data is the atlas concerned.
    static constexpr const char* EVENT_PURGE_FONT_ATLAS = "__ts_PURGE_FONTATLAS";
    static constexpr const char* EVENT_RESET_FONT_ATLAS = "__ts_RESET_FONTATLAS";

    // An empty system-font label, left and top aligned, without effects.
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null when the font cannot be loaded.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TrueTypeConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontFile, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startChar);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar);
    static Label* createWithCharMap(const std::string& plistFile);

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false,
          bool useA8Shader = false);
    ~Label() override;

    // Fonts: each returns false, and the label falls back to the system
    // font "Helvetica" 12, when the font cannot be loaded.
    virtual bool setTrueTypeConfig(const TrueTypeConfig& config);
    bool setTTFConfig(const TrueTypeConfig& config) { return setTrueTypeConfig(config); }
    virtual const TrueTypeConfig& getTrueTypeConfig() const { return _fontConfig; }
    const TrueTypeConfig& getTTFConfig() const { return getTrueTypeConfig(); }
    virtual bool setBitmapFontFile(const std::string& file, const Vec2& imageOffset = Vec2::ZERO);
    bool setBMFontFilePath(const std::string& file, const Vec2& imageOffset = Vec2::ZERO) {
        return setBitmapFontFile(file, imageOffset);
    }
    const std::string& getBitmapFontFile() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startChar);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceField = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    LabelFontKind getFontKind() const { return _currentLabelType; }

    // System font.
    virtual void setSystemFontName(const std::string& fontName);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    virtual void setFontDescription(const FontDescription& description);
    const FontDescription& getFontDescription() const { return _fontDescription; }

    // Text.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    int getStringLength() const { return static_cast<int>(_currentText.size()); }
    int getStringNumLines() const;
    virtual void setTextColor(const ColorRGBA& color);
    const ColorRGBA& getTextColor() const { return _textColor; }

    // Layout: a width or height of 0 is unbounded; the width is also the
    // width lines are broken at.
    void setDimensions(float width, float height);
    Size getDimensions() const { return Size(_labelWidth, _labelHeight); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    bool isLineBreakWithoutSpace() const { return _lineBreakWithoutSpaces; }
    float getLineHeight() const { return _lineHeight; }

    // Effects.
    virtual void enableShadow(const ColorRGBA& color = ColorRGBA::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const ColorRGBA& color, int outlineSize = -1);
    virtual void enableGlow(const ColorRGBA& color);
    virtual void disableEffect();
    virtual void disableEffect(TextEffect effect);
    TextEffect getEffect() const { return _currLabelEffect; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    int getShadowBlurRadius() const { return _shadowBlurRadius; }
    const ColorRGBAFloat& getEffectColor() const { return _effectColorF; }
    int getOutlineSize() const { return _outlineSize; }

    // The sprite of the index-th letter, made on first request; its quad is
    // the letter's. Null beyond the laid-out letters, for letters without an
    // image and for system-font labels.
    virtual Sprite* getLetter(int index);

    // Lays the letters out again when the text or its style changed.
    virtual void updateContent();
    bool isContentDirty() const { return _contentDirty; }
    const std::vector<LetterRecord>& getLetterRecords() const { return _letterRecords; }
    int getLettersShown() const { return _lettersShown; }
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowNode; }
    float getFontScale() const { return _fontScale; }

    // Node.
    std::string getDescription() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    float getScale() const override { return getScaleX(); }
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    using SpriteBatchNode::addChild;
    // Labels take no children of their own.
    void addChild(Node* child, int localZOrder, int tag) override;
    void sortAllChildren() override {}
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using SpriteBatchNode::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using SpriteBatchNode::draw;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const ColorRGB& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void updateColor() override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

protected:
    void reset();
    // Lays out the letters of the current text and builds their quads.
    virtual void layoutLetters();
    virtual void updateShaderProgram();
    void drawLetters(const Mat4& transform, bool transformUpdated);
    void buildQuads();
    void createSpriteForSystemFont();
    void createShadowSpriteForSystemFont();
    void removeAllChildrenOwn();
    void onPurgeFontAtlas(EventCustom* event);
    void onResetFontAtlas(EventCustom* event);
    void restoreFontScale();

    // Layout steps (label_layout.cpp).
    void countLines();
    bool computeKernings(const std::u16string& text);
    bool placeLetters();
    bool breakLines();
    bool alignLines();
    bool recordLetter(const Vec2& position, const LetterDefinition& definition, int index);
    void recordPlaceholder(int index);

    // Text.
    std::string _utf8Text;
    std::u16string _currentText;
    int _lineCount = -1;

    // Font.
    LabelFontKind _currentLabelType = LabelFontKind::SYSTEM_FONT;
    FontAtlas* _fontAtlas = nullptr;
    // An atlas given back on a purge event, kept to recognise its reset.
    FontAtlas* _purgedAtlas = nullptr;
    TrueTypeConfig _fontConfig;
    std::string _bmFontPath;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    FontDescription _fontDescription;
    bool _fontDescriptionGiven = false;
    float _lineHeight = 0.0f;
    float _fontScale = 1.0f;
    bool _useDistanceField = false;
    bool _useA8Shader = false;

    // Layout.
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    float _maxLineWidth = 0.0f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    bool _lineBreakWithoutSpaces = false;

    // Letters.
    std::vector<SpriteBatchNode*> _batchNodes;
    std::vector<LetterRecord> _letterRecords;
    int _lettersShown = 0;
    std::vector<int> _kernings;
    Sprite* _textSprite = nullptr;
    Sprite* _shadowNode = nullptr;

    // State.
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    bool _isOpacityModifyRGB = false;
    bool _blendFuncDirty = false;
    bool _insideBounds = true;

    // Effects.
    TextEffect _currLabelEffect = TextEffect::NORMAL;
    ColorRGBA _effectColor = ColorRGBA(0, 0, 0, 0);
    ColorRGBAFloat _effectColorF = ColorRGBAFloat(0, 0, 0, 1);
    ColorRGBA _textColor = ColorRGBA::WHITE;
    ColorRGBAFloat _textColorF = ColorRGBAFloat::WHITE;
    int _outlineSize = 0;
    GLint _uniformEffectColor = -1;
    GLint _uniformTextColor = -1;
    bool _shadowEnabled = false;
    bool _shadowDirty = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    ColorRGB _shadowColor = ColorRGB::BLACK;
    uint8_t _shadowOpacity = 255;
    ColorRGBAFloat _shadowColorF = ColorRGBAFloat::BLACK;
    Mat4 _shadowTransform;

    CustomCommand _customCommand;
    Mat4 _drawTransform;
    bool _drawTransformUpdated = false;
};

}  // namespace tessel
