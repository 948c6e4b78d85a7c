// The start screen: start, rate, contact and more-games buttons; the
// contact page opens over it and closes by its own button.
#pragma once

#include "tessel/scene/layer.h"

namespace tessel {
namespace ui {
class Button;
}
}  // namespace tessel

class MainLayer : public tessel::Layer {
public:
    static constexpr float kTallPhoneContactRaise = 200.0f;

    static MainLayer* create();
    ~MainLayer() override;

    bool init() override;

    tessel::Node* getStartNode() const { return _startNode; }
    tessel::Node* getContactNode() const { return _contactNode; }
    tessel::ui::Button* getCloseButton() const { return _closeButton; }

protected:
    MainLayer() = default;

private:
    void layOutTallPhone();

    tessel::Node* _startNode = nullptr;
    tessel::Node* _contactNode = nullptr;  // retained
    tessel::ui::Button* _closeButton = nullptr;
};
