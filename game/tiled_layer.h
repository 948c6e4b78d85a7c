// The board, where the game is played: the level's picture as a grid of
// coloured cells, a column of colour buttons, the minimum step count in a
// frame, the step count and the back, hint and restart buttons. A touch on
// a cell floods the touched cell's same-coloured region with the selected
// colour, one neighbour after another; a one-coloured board is judged
// against the level's minimum and the best result is kept.
#pragma once

#include "cell_sprite.h"

#include <array>

#include "tessel/core/vector.h"
#include "tessel/math/rect.h"
#include "tessel/scene/layer.h"

class GuideLayer;
class HintTipsLayer;
class LevelVo;
class ResetLayer;
class ResultLayer;

namespace tessel {
class Sprite;
namespace ui {
class Button;
class Layout;
}  // namespace ui
}  // namespace tessel

class TiledLayer : public tessel::Layer {
public:
    // Cells created once and reused by every level.
    static constexpr int kPoolSize = 140;
    // One cell's fade out and back in, in seconds: the wave's pace.
    static constexpr float kCellFadeSeconds = 0.05f;
    static constexpr float kResetFadeSeconds = 0.08f;
    // How far a tall phone moves the picture and the command column left
    // of the places a plain quarter of the window would give them.
    static constexpr float kTallPhoneColumnShift = 8.0f;
    // The scale of the goal frame and of the step count in the tall phone's
    // row of colours.
    static constexpr float kTallPhoneFrameScale = 0.75f;
    // Hint markers appear this far apart.
    static constexpr float kHintMarkerSeconds = 0.8f;

    static TiledLayer* create();
    ~TiledLayer() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(tessel::Touch* touch, tessel::Event* event) override;
    void onTouchMoved(tessel::Touch*, tessel::Event*) override {}
    void onTouchEnded(tessel::Touch*, tessel::Event*) override {}

    // Builds the board for the play state's current level.
    void loadLevel();
    // The coin count on the hint button; closes the hint dialog.
    void refreshCoinLabel();
    // Every cell back to its start colour, steps and labels back to zero.
    void resetLevel();
    // The recorded solution steps as markers, one after another.
    void showTips();

    // The flood: one cell of the wave, its neighbours, and the judgement at
    // the end of the wave.
    virtual void runCellAction(CellSprite* cell);
    void spreadToNeighbours(CellSprite* cell);
    void checkComplete();

    void onColorButtonClicked(tessel::Ref* sender);
    void setColorButtonsVisible(bool visible);
    void resetState();
    void showGuide(LevelVo* level);
    void resetAllCells();
    void resetRunCellAction(CellSprite* cell);

    // State as the screens and tests see it.
    int getSteps() const { return _steps; }
    int getMinimumSteps() const { return _minimumSteps; }
    int getSelectedColor() const { return _selectedColor; }
    int getRunningCellActions() const { return _runningCellActions; }
    int getHintsPending() const { return _hintsPending; }
    bool areHintsShown() const { return _hintsShown; }
    // One of the board's dialogs (result, restart, hint) is up.
    bool isDialogShown() const;
    // The running wave will leave the board in one colour.
    bool isWaveFinishingLevel() const { return _runningCellActions > 0 && _waveFinishesLevel; }
    float getSlotOffset() const { return _slotOffset; }
    const tessel::Vector<CellSprite*>& getCellPool() const { return _cells; }
    // Cells the current level uses (the first of the pool).
    int getCellsInUse() const { return _cellsInUse; }
    // The level's cell at (column, row); null outside the grid.
    CellSprite* cellAt(int column, int row) const;
    const tessel::Vector<StepTipsVo*>& getHintSteps() const { return _hintSteps; }
    tessel::Node* getRootNode() const { return _root; }
    tessel::Layer* getOverlay() const { return _overlay; }
    tessel::ui::Layout* getMapPanel() const { return _mapPanel; }
    tessel::ui::Layout* getButtonPanel() const { return _buttonPanel; }
    tessel::ui::Button* getColorButton(int colorIndex) const;
    tessel::ui::Button* getSelectedButton() const { return _selectedButton; }
    tessel::Node* getStepLabel() const { return _stepLabel; }
    tessel::Node* getMinimumLabel() const { return _minimumLabel; }
    tessel::Node* getCoinLabel() const { return _coinLabel; }
    tessel::Sprite* getFrame() const { return _frame; }
    ResultLayer* getResultDialog() const { return _resultDialog; }
    HintTipsLayer* getHintDialog() const { return _hintDialog; }
    ResetLayer* getResetDialog() const { return _resetDialog; }
    GuideLayer* getGuide() const { return _guide; }

protected:
    TiledLayer() = default;

private:
    void initUi();
    void createCellPool();
    void layOutTallPhone(float width, float height);
    // y of the colour-button slot `slot` along the button panel.
    float slotY(float slot) const;
    // World rectangle above the picture and the controls, up to the window's top.
    tessel::Rect areaAbovePicture() const;
    void onMainClicked();
    void onTipsClicked();
    void onRestartClicked();
    void removeGuide();
    // The board's buttons and cells do nothing while a dialog is up or the
    // wave runs to a result, so no second dialog can open over the first.
    bool commandsLocked() const;
    // Whether flooding from `touched` with the selected colour makes the
    // whole board one colour.
    bool stepFinishesLevel(CellSprite* touched) const;
    void addTouchShield();

    tessel::Vector<CellSprite*> _cells;
    tessel::Vector<StepTipsVo*> _hintSteps;
    int _cellsInUse = 0;
    int _columns = 0;
    int _rows = 0;
    int _minimumSteps = 0;
    int _steps = 0;
    int _touchedColor = 0;
    int _selectedColor = 0;
    int _runningCellActions = 0;
    tessel::Node* _background = nullptr;
    tessel::Node* _root = nullptr;
    tessel::ui::Layout* _mapPanel = nullptr;
    tessel::ui::Layout* _buttonPanel = nullptr;
    std::array<tessel::ui::Button*, 6> _colorButtons{};
    tessel::Node* _stepLabel = nullptr;
    tessel::Node* _minimumLabel = nullptr;
    tessel::Node* _coinLabel = nullptr;
    tessel::Node* _coinBadge = nullptr;  // the circle behind the coin count
    tessel::Sprite* _frame = nullptr;
    tessel::Layer* _overlay = nullptr;
    tessel::ui::Button* _selectedButton = nullptr;  // not retained
    bool _hintsShown = false;
    int _hintsPending = 0;
    bool _waveFinishesLevel = false;
    HintTipsLayer* _hintDialog = nullptr;
    ResultLayer* _resultDialog = nullptr;
    ResetLayer* _resetDialog = nullptr;
    GuideLayer* _guide = nullptr;
    float _slotOffset = 1.5f;
};
