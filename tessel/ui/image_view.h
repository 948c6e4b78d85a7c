#pragma once

#include <string>

#include "tessel/math/rect.h"
#include "tessel/ui/widget.h"

namespace tessel {
namespace ui {

class Scale9Sprite;

// Shows one image, from a file or a sprite frame: scaled to the widget's
// size, or in nine-slice mode stretched by cap insets so that its corners
// keep their size.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    ~ImageView() override;

    std::string getDescription() const override { return "ImageView"; }

    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    // The same name and type again load nothing.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    const std::string& getTextureFile() const { return _textureFile; }
    TextureResType getResourceType() const { return _imageTexType; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Insets that do not fit the image on an axis are dropped on that axis.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    // In nine-slice mode the view keeps a size of its own.
    void setIgnoreSize(bool ignore) override;
    Node* getRenderer() override;
    Size getRendererSize() const override { return _imageTextureSize; }

protected:
    ImageView();

    void createRenderers() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    Scale9Sprite* _imageRenderer = nullptr;
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
};

}  // namespace ui
}  // namespace tessel
