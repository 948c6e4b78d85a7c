#include "tessel/content/tmx_records.h"

#include <cmath>
#include <utility>

namespace tessel {

namespace {
// A layer of 4096 x 4096 cells already takes 64 MiB of GIDs; larger sizes in
// a file are taken as damage, not as a map.
constexpr int64_t kMaxLayerCells = int64_t{1} << 24;
}  // namespace

std::vector<uint32_t> TMXLayerInfo::takeTiles() {
    _ownTiles = false;
    return std::exchange(_tiles, {});
}

int64_t TMXLayerInfo::cellCount() const {
    const double cells = static_cast<double>(_layerSize.width) * static_cast<double>(_layerSize.height);
    if (!std::isfinite(cells) || _layerSize.width < 0 || _layerSize.height < 0 ||
        cells > static_cast<double>(kMaxLayerCells)) {
        return -1;
    }
    return static_cast<int64_t>(cells);
}

uint32_t TMXTilesetInfo::columns() const {
    const double step = static_cast<double>(_tileSize.width) + _spacing;
    if (!(step > 0)) return 0;
    const double columns = (static_cast<double>(_imageSize.width) - 2.0 * _margin + _spacing) / step;
    if (!(columns >= 1) || columns > 4294967295.0) return 0;
    return static_cast<uint32_t>(columns);
}

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    const uint32_t local = (gid & kTMXFlippedMask) - _firstGid;
    const uint32_t columns = this->columns();
    // No whole tile per row: every tile sits in the first row.
    const uint32_t column = columns ? local % columns : local;
    const uint32_t row = columns ? local / columns : 0;
    Rect rect;
    rect.size = _tileSize;
    rect.origin.x = static_cast<float>(_margin + (static_cast<double>(_tileSize.width) + _spacing) * column);
    rect.origin.y = static_cast<float>(_margin + (static_cast<double>(_tileSize.height) + _spacing) * row);
    return rect;
}

}  // namespace tessel
