/*
 * Creates cell sprites and step records with the engine's pattern of init followed by autorelease,
 * and maps a cell's current colour index to its image file.
 */
#include "cell_sprite.h"

#include <string>

CellSprite* CellSprite::create() {
    auto* cell = new CellSprite();
    if (cell->init()) {
        cell->autorelease();
        return cell;
    }
    delete cell;
    return nullptr;
}

bool CellSprite::init() { return tessel::Sprite::init(); }

void CellSprite::setColorIndex(int colorIndex, bool refresh) {
    _color = colorIndex;
    if (refresh) refreshColor();
}

// Colour 3 loads "3.png". The file name follows the current index, not the start colour.
void CellSprite::refreshColor() { setTextureFile(std::to_string(_color) + ".png"); }

StepTipsVo* StepTipsVo::create() {
    auto* step = new StepTipsVo();
    if (step->init()) {
        step->autorelease();
        return step;
    }
    delete step;
    return nullptr;
}
