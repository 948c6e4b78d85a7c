// The board's hint display and its restart.
#include "tiled_layer.h"

#include "game_state.h"
#include "node_lookup.h"
#include "screen_loader.h"

#include "tessel/content/action_instant.h"
#include "tessel/content/action_interval.h"
#include "tessel/content/action_interval_composite.h"
#include "tessel/content/action_property_fade.h"
#include "tessel/scene/sprite.h"

#include <string>

void TiledLayer::showTips() {
    _hintsPending = 0;
    for (StepTipsVo* step : _hintSteps) {
        CellSprite* cell = cellAt(step->getColumn(), step->getRow());
        if (!cell) continue;  // a step outside the grid takes no place in the timing
        tessel::Node* marker = ScreenLoader::load("TipsNode.csb");
        setNodeText(marker->getChildByName("step"), std::to_string(step->getStep()));
        setNodeFrame(marker->getChildByName("tips"), "tip_" + std::to_string(step->getColor()) + ".png");
        // The overlay is scaled with the board on tall phones: the marker
        // takes the cell's drawn place in the overlay's own coordinates.
        marker->setPosition(_overlay->convertToNodeSpace(cell->convertAnchorRelativeToWorldSpace(tessel::Vec2(0, 0))));
        _overlay->addChild(marker);
        marker->setVisible(false);
        marker->runAction(tessel::Sequence::create(
            tessel::DelayTime::create(static_cast<float>(_hintsPending) * kHintMarkerSeconds),
            tessel::CallFuncN::create([this](tessel::Node* node) {
                node->setVisible(true);
                --_hintsPending;
            })));
        ++_hintsPending;
    }
}

void TiledLayer::resetLevel() {
    // A running wave stops spreading: its cells finish, no neighbour starts.
    _steps = 0;
    _touchedColor = 0;
    setNodeText(_minimumLabel, std::to_string(_minimumSteps));
    setNodeText(_stepLabel, "0");
    resetAllCells();
    setNodeFrame(getFrame(), "frame.png");
}

void TiledLayer::resetAllCells() {
    for (int i = 0; i < _cellsInUse; ++i) {
        CellSprite* cell = _cells.at(i);
        if (cell->getColorIndex() != cell->getStartColor()) resetRunCellAction(cell);
    }
}

void TiledLayer::resetRunCellAction(CellSprite* cell) {
    cell->setColorIndex(cell->getStartColor(), false);
    cell->runAction(tessel::Sequence::create(
        tessel::FadeOut::create(kResetFadeSeconds),
        tessel::CallFuncN::create([](tessel::Node* node) { static_cast<CellSprite*>(node)->refreshColor(); }),
        tessel::FadeIn::create(0.0f), tessel::CallFuncN::create([](tessel::Node*) {})));
    cell->setOpacity(255);
}
