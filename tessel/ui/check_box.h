#pragma once

#include <functional>
#include <string>

#include "tessel/ui/widget.h"

namespace tessel {

class Sprite;

namespace ui {

// A two-state toggle: a box with a cross over it, toggled by every release
// of a touch on it. Drawn with five plain sprites: box, box while pressed,
// cross, and disabled box and cross.
class CheckBox : public Widget {
public:
    enum class EventType : int { SELECTED = 0, UNSELECTED = 1 };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);

    ~CheckBox() override;

    std::string getDescription() const override { return "CheckBox"; }

    bool init() override;
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);
    // Each loader ignores an empty name and a name and type already loaded.
    void loadTextureBackGroundBox(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundBoxSelected(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundBoxDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);

    // Shows or hides the cross; sends no event.
    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }

    void addEventListener(const EventCallback& callback) { _checkBoxEventCallback = callback; }

    Sprite* getRendererBackground() const { return _backGroundBoxRenderer; }
    Sprite* getRendererBackgroundSelected() const { return _backGroundSelectedBoxRenderer; }
    Sprite* getRendererFrontCross() const { return _frontCrossRenderer; }
    Sprite* getRendererBackgroundDisabled() const { return _backGroundBoxDisabledRenderer; }
    Sprite* getRendererFrontCrossDisabled() const { return _frontCrossDisabledRenderer; }

    Node* getRenderer() override;
    Size getRendererSize() const override;

protected:
    CheckBox();

    void createRenderers() override;
    void onSizeChanged() override;
    void onStateNormal() override;
    void onStatePressed() override;
    void onStateDisabled() override;
    void fireTouchEnded() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // One image slot: its sprite, what was loaded into it and whether it
    // must be fitted again.
    struct Slot {
        Sprite* renderer = nullptr;
        std::string fileName;
        TextureResType texType = TextureResType::LOCAL;
        bool adaptDirty = true;
    };
    // False when the name is empty or already loaded.
    bool loadInto(Slot& slot, const std::string& name, TextureResType texType, const char* call);
    void fit(Slot& slot, bool isBox);
    void selectedEvent(EventType type);

    Slot _box;
    Slot _boxSelected;
    Slot _cross;
    Slot _boxDisabled;
    Slot _crossDisabled;
    Sprite* _backGroundBoxRenderer = nullptr;
    Sprite* _backGroundSelectedBoxRenderer = nullptr;
    Sprite* _frontCrossRenderer = nullptr;
    Sprite* _backGroundBoxDisabledRenderer = nullptr;
    Sprite* _frontCrossDisabledRenderer = nullptr;
    bool _isSelected = true;
    HeldCallback<void(Ref*, EventType)> _checkBoxEventCallback;
    float _zoomScale = 0.1f;
    float _backgroundTextureScaleX = 1.0f;
    float _backgroundTextureScaleY = 1.0f;
};

}  // namespace ui
}  // namespace tessel
