// One cell of the level list: the level's picture and its stored result.
// A tap that stays on the cell (a finger moved less than about 4.5 points
// on the screen) calls the cell's tap callback.
#pragma once

#include <functional>

#include "tessel/math/vec2.h"
#include "tessel/scene/sprite.h"

class LevelVo;

namespace tessel {
class EventListenerTouchOneByOne;
class Touch;
namespace ui {
class Layout;
}
}  // namespace tessel

class LevelItem : public tessel::Sprite {
public:
    using TouchCallback = std::function<void(LevelItem*)>;
    // A tap ends closer than this squared distance to where it began.
    static constexpr float kTapSquaredDistance = 20.0f;
    static constexpr float kPictureScale = 0.375f;

    static LevelItem* create();
    ~LevelItem() override;

    bool init() override;

    // Picture, id and stored result of the level.
    void setLevel(LevelVo* level);
    void setPicture(tessel::Sprite* picture);
    // 2 perfect, 1 pass, 0 not yet; any other value changes nothing.
    void setResult(int result);
    LevelVo* getLevel() const { return _level; }
    int getLevelId() const { return _levelId; }
    // Where the result image's anchor is drawn.
    tessel::Vec2 getStatusWorldPosition() const;
    void setTouchCallback(const TouchCallback& callback) { _touchCallback = callback; }

    tessel::Node* getRootNode() const { return _root; }
    tessel::ui::Layout* getPictureArea() const { return _tiled; }
    tessel::Sprite* getStatusImage() const { return _status; }

protected:
    LevelItem() = default;

private:
    // The touch in the coordinates of the picture area; false when outside it.
    bool touchInPictureArea(tessel::Touch* touch, tessel::Vec2& point) const;

    int _levelId = 0;
    LevelVo* _level = nullptr;  // owned by the game data
    tessel::Node* _root = nullptr;
    tessel::ui::Layout* _tiled = nullptr;
    tessel::Sprite* _status = nullptr;
    tessel::Vec2 _touchStart;  // on the screen (world coordinates)
    TouchCallback _touchCallback;
    tessel::EventListenerTouchOneByOne* _listener = nullptr;
};
