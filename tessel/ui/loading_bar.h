#pragma once

#include <string>

#include "tessel/math/rect.h"
#include "tessel/ui/widget.h"

namespace tessel {
namespace ui {

class Scale9Sprite;

// A progress bar: one image shown from one end up to a percentage. In plain
// mode the image is cut at the percentage; in nine-slice mode it is
// stretched to that part of the bar's length. Takes no touches.
class LoadingBar : public Widget {
public:
    enum class Direction : int { LEFT = 0, RIGHT = 1 };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0.0f);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0.0f);

    ~LoadingBar() override;

    std::string getDescription() const override { return "LoadingBar"; }

    // 0 fills from the left end, 1 from the right end; other values are
    // kept but place nothing.
    void setDirection(int direction);
    void setDirection(Direction direction) { setDirection(static_cast<int>(direction)); }
    int getDirection() const { return _direction; }

    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    const std::string& getTextureFile() const { return _textureFile; }
    TextureResType getResourceType() const { return _renderBarTexType; }

    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    float getTotalLength() const { return _totalLength; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    void setIgnoreSize(bool ignore) override;
    Node* getRenderer() override;
    Size getRendererSize() const override { return _barRendererTextureSize; }

protected:
    LoadingBar();

    void createRenderers() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void fitBar();
    void showPercent();
    // Anchors the bar at its end and mirrors a plain image for direction
    // right.
    void applyDirectionLook();

    int _direction = 0;
    float _percent = 100.0f;
    float _totalLength = 0.0f;
    Scale9Sprite* _barRenderer = nullptr;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    std::string _textureFile;
    bool _barRendererAdaptDirty = true;
};

}  // namespace ui
}  // namespace tessel
