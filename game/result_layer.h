// The dialog shown when the board has become one colour: the steps made, the
// level's minimum, the result image in the player's language and the buttons
// that fit the result. Its leaving buttons remove it and tell the main scene
// what follows through a game event.
#pragma once

#include "tessel/scene/layer.h"

namespace tessel {
class Sprite;
namespace ui {
class Button;
}
}  // namespace tessel

class ResultLayer : public tessel::Layer {
public:
    static ResultLayer* create();

    bool init() override;
    void onExit() override;

    // Result 2 perfect, 1 pass, 0 failure; other values only set the numbers.
    void setResult(int minimumSteps, int steps, int result);

    bool isSharing() const { return _sharing; }
    tessel::Node* getRootNode() const { return _root; }

protected:
    ResultLayer() = default;

private:
    void share(int shareType, bool withLastResult);

    tessel::Node* _root = nullptr;
    tessel::Sprite* _status = nullptr;
    tessel::Node* _minimumLabel = nullptr;
    tessel::Node* _stepLabel = nullptr;
    tessel::ui::Button* _next = nullptr;
    tessel::ui::Button* _help = nullptr;
    tessel::ui::Button* _share = nullptr;
    tessel::ui::Button* _again = nullptr;
    bool _sharing = false;
};
