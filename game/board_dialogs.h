// The board's three small layers: the hint dialog (earn a coin by a video or
// a share when the hint is locked and no coin is left), the restart dialog
// (hints show only before the first step) and the guide of the first levels.
// The board creates each on first use, keeps it and adds it when needed.
#pragma once

#include "tessel/math/rect.h"
#include "tessel/scene/layer.h"

namespace tessel {
namespace ui {
class Button;
class Layout;
}  // namespace ui
}  // namespace tessel

class HintTipsLayer : public tessel::Layer {
public:
    static HintTipsLayer* create();

    bool init() override;
    void onExit() override;

    // "btn_video" shows exactly when a rewarded video is ready.
    void refreshVideoButton();

    bool isSharing() const { return _sharing; }
    tessel::Node* getRootNode() const { return _root; }

protected:
    HintTipsLayer() = default;

private:
    void share();

    tessel::Node* _root = nullptr;
    tessel::ui::Button* _video = nullptr;
    bool _sharing = false;
};

class ResetLayer : public tessel::Layer {
public:
    static ResetLayer* create();

    bool init() override;

protected:
    ResetLayer() = default;
};

class GuideLayer : public tessel::Layer {
public:
    // Room kept between a banner and the edges of its area.
    static constexpr float kBannerMargin = 8.0f;

    static GuideLayer* create();

    bool init() override;

    // Order 1 shows the first guide, order 2 the second, centred in `area`
    // (world coordinates: where it covers nothing the player needs) and
    // scaled down when it would not fit there; other orders show nothing.
    // The guide must be in its parent already.
    void showGuide(int order, const tessel::Rect& area);
    void hideGuide();

    tessel::Node* getFirstGuide() const;
    tessel::Node* getSecondGuide() const;

protected:
    GuideLayer() = default;

private:
    tessel::Node* _root = nullptr;
    tessel::Node* _first = nullptr;
    tessel::Node* _second = nullptr;
};
