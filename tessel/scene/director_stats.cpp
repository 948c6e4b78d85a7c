// The director's frame statistics: three label-atlas lines in the lower left
// corner of the visible area, drawn from a glyph image carried in memory.
// The director lives in the core; it reaches these through the statistics
// display this file installs.

#include <cstdio>
#include <string>

#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/log.h"
#include "tessel/core/stats_digits_image.h"
#include "tessel/core/stats_display.h"
#include "tessel/math/mat4.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/label_atlas.h"

namespace tessel {

namespace {

constexpr const char* kStatsTextureKey = "/ts_fps_images";
constexpr int kGlyphWidth = 12;
constexpr int kGlyphHeight = 32;
constexpr char kFirstGlyph = '.';
constexpr float kLineSpacing = 22.0f;
constexpr float kFrameRateRefresh = 0.1f;

LabelAtlas* makeStatsLabel(const std::string& text, Texture2D* texture, float contentScale) {
    LabelAtlas* label = LabelAtlas::create();
    if (!label) return nullptr;
    label->setIgnoreContentScale(true);
    if (!label->initWithString(text, texture, kGlyphWidth, kGlyphHeight, kFirstGlyph)) return nullptr;
    label->retain();
    label->setScale(1.0f / contentScale);
    return label;
}

}  // namespace

void Director::releaseStatsLabels() {
    safeReleaseNull(_FPSLabel);
    safeReleaseNull(_drawnBatchesLabel);
    safeReleaseNull(_drawnVerticesLabel);
}

void Director::createStatsLabel() {
    std::string fpsText = "00.0";
    std::string batchesText = "000";
    std::string verticesText = "00000";
    if (_FPSLabel && _drawnBatchesLabel && _drawnVerticesLabel) {
        fpsText = _FPSLabel->getString();
        batchesText = _drawnBatchesLabel->getString();
        verticesText = _drawnVerticesLabel->getString();
    }
    if (_FPSLabel || _drawnBatchesLabel || _drawnVerticesLabel) {
        releaseStatsLabels();
        _textureCache->removeTexture(kStatsTextureKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // The glyphs need little colour depth.
    const Texture2D::PixelFormat savedFormat = Texture2D::getDefaultPixelFormat();
    Texture2D::setDefaultPixelFormat(Texture2D::PixelFormat::RGBA4444);

    auto* image = new Image();
    const bool decoded = image->initFromEncodedData(kStatsDigitsPng, static_cast<ssize_t>(kStatsDigitsPngSize));
    Texture2D* texture = decoded ? _textureCache->addImage(image, kStatsTextureKey) : nullptr;
    image->release();
    if (!texture) {
        log("Director: the statistics glyphs could not be loaded; no statistics are drawn");
        Texture2D::setDefaultPixelFormat(savedFormat);
        return;
    }

    _FPSLabel = makeStatsLabel(fpsText, texture, _contentScaleFactor);
    _drawnBatchesLabel = makeStatsLabel(batchesText, texture, _contentScaleFactor);
    _drawnVerticesLabel = makeStatsLabel(verticesText, texture, _contentScaleFactor);
    Texture2D::setDefaultPixelFormat(savedFormat);
    if (!_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) {
        releaseStatsLabels();
        return;
    }

    const float spacing = static_cast<float>(static_cast<int>(kLineSpacing / _contentScaleFactor));
    const Vec2 origin = _openGLView ? _openGLView->getVisibleOrigin() : Vec2();
    _drawnVerticesLabel->setPosition(origin + Vec2(0, spacing * 2));
    _drawnBatchesLabel->setPosition(origin + Vec2(0, spacing));
    _FPSLabel->setPosition(origin);
}

void Director::showStats() {
    if (_isStatusLabelUpdated) {
        createStatsLabel();
        _isStatusLabelUpdated = false;
    }
    _accumDt += _deltaTime;
    if (!_displayStats || !_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) return;

    const float filtered = 0.1f * _deltaTime + 0.9f * _prevFilteredDelta;
    _prevFilteredDelta = filtered;
    _frameRate = 1.0f / filtered;

    char buffer[64];
    if (_accumDt > kFrameRateRefresh) {
        std::snprintf(buffer, sizeof buffer, "%.1f / %.3f", static_cast<double>(_frameRate),
                      static_cast<double>(_secondsPerFrame));
        _FPSLabel->setString(buffer);
        _accumDt = 0.0f;
    }

    const auto batches = static_cast<unsigned long>(_renderer->getDrawnBatches());
    if (batches != _prevDrawnBatches) {
        std::snprintf(buffer, sizeof buffer, "GL calls:%6lu", batches);
        _drawnBatchesLabel->setString(buffer);
        _prevDrawnBatches = batches;
    }
    const auto vertices = static_cast<unsigned long>(_renderer->getDrawnVertices());
    if (vertices != _prevDrawnVertices) {
        std::snprintf(buffer, sizeof buffer, "GL verts:%6lu", vertices);
        _drawnVerticesLabel->setString(buffer);
        _prevDrawnVertices = vertices;
    }

    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

// Installed when this module is linked in, so that the director (in the
// core) can draw its statistics with label atlases. A friend of the
// director's, so not in an anonymous namespace.
class DirectorStatsDisplay final : public StatsDisplay {
public:
    void show(Director* director) override { director->showStats(); }
    void release(Director* director) override { director->releaseStatsLabels(); }
};

namespace {

DirectorStatsDisplay g_statsDisplay;

const bool g_installed = [] {
    StatsDisplay::install(&g_statsDisplay);
    return true;
}();

}  // namespace

}  // namespace tessel

// Named on the link line of everything that links the scene module, so that
// the linker keeps this file although nothing calls into it by name.
extern "C" const int tessel_scene_services_anchor = 0;
