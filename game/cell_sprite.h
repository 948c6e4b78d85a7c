// One coloured cell of the board picture: its place in the level's grid, the
// colour the level gave it and the colour it has now. Its image is the file
// "<colour>.png".
#pragma once

#include "tessel/scene/sprite.h"

class CellSprite : public tessel::Sprite {
public:
    static CellSprite* create();

    // An empty sprite until a level gives it a colour.
    bool init() override;

    void setColumnRow(int column, int row) {
        _column = column;
        _row = row;
    }
    void setStartColor(int colorIndex) { _startColor = colorIndex; }
    // With `refresh`, the image follows at once; the flood changes the
    // colour first and the image halfway through the cell's fade.
    void setColorIndex(int colorIndex, bool refresh);
    virtual void refreshColor();

    int getColumn() const { return _column; }
    int getRow() const { return _row; }
    int getStartColor() const { return _startColor; }
    int getColorIndex() const { return _color; }

protected:
    CellSprite() = default;

private:
    int _column = 0;
    int _row = 0;
    int _startColor = 0;
    int _color = 0;
};

// One recorded solution step of a level: the colour to pick and the cell to
// touch. The level's map counts rows and columns from 1; this keeps them from 0.
class StepTipsVo : public tessel::Ref {
public:
    static StepTipsVo* create();
    virtual bool init() { return true; }

    void setColor(int color) { _color = color; }
    int getColor() const { return _color; }
    void setStep(int step) { _step = step; }
    int getStep() const { return _step; }
    // Counted from 1.
    void setRow(int row) { _row = row - 1; }
    void setColumn(int column) { _column = column - 1; }
    // Counted from 0.
    int getRow() const { return _row; }
    int getColumn() const { return _column; }

protected:
    StepTipsVo() = default;

private:
    int _color = 0;
    int _row = 0;
    int _column = 0;
    int _step = 0;
};
