/*
 * Builds skeletal animations from model bundles and shares them through one cache for the whole
 * process. create looks up the resolved path + "#" + name in the cache first. On a miss,
 * initWithFile opens a Bundle3D, reads the animation data and hands it to init, which turns each
 * bone's translation, rotation and scale key lists into curves; the result is then registered in
 * the cache, which retains it. The cache is made on first use and registers its own destruction
 * with the reset purges, which releases every stored animation.
 */
#include "tessel/3d/animation3d.h"

#include <algorithm>
#include <cmath>

#include "tessel/3d/bundle3d.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/reset_purges.h"

namespace tessel {
namespace {

// Made by getInstance and deleted and nulled by destroyInstance, so a getInstance after a purge
// builds a fresh, empty cache.
Animation3DCache* s_cache = nullptr;

// Overloads let curveFromKeys append either key type: three floats for a Vec3, four in x, y, z, w
// order for a Quaternion, matching the curve's N.
void appendValues(std::vector<float>& values, const Vec3& v) { values.insert(values.end(), {v.x, v.y, v.z}); }
void appendValues(std::vector<float>& values, const Quaternion& q) {
    values.insert(values.end(), {q.x, q.y, q.z, q.w});
}

// Times and values of one key list, sorted by time without NaN times.
template <int N, typename Key>
AnimationCurve<N>* curveFromKeys(const std::vector<Key>& keys, const std::string& bone) {
    // Sorting pointers avoids copying keys; they stay valid because keys is not changed during
    // this call.
    std::vector<const Key*> sorted;
    sorted.reserve(keys.size());
    for (const Key& k : keys) {
        if (!std::isnan(k.time)) sorted.push_back(&k);
    }
    if (sorted.size() != keys.size()) log("Animation3D: keys of %s without a time are dropped", bone.c_str());
    // A stable sort keeps keys of equal time in their file order, e.g. two keys at 0.5 stay first
    // then second for the curve's search.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Key* a, const Key* b) { return a->time < b->time; });
    std::vector<float> times;
    std::vector<float> values;
    times.reserve(sorted.size());
    values.reserve(sorted.size() * N);
    for (const Key* k : sorted) {
        times.push_back(k->time);
        appendValues(values, k->key);
    }
    // When every time was NaN the count is 0, and create returns null, so that curve of the bone
    // stays null.
    return AnimationCurve<N>::create(times.data(), values.data(), static_cast<int>(times.size()));
}

}  // namespace

Animation3D::Curves::~Curves() {
    safeRelease(translateCurve);
    safeRelease(rotCurve);
    safeRelease(scaleCurve);
}

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    // The key uses the resolved path, so two spellings of one file share an entry.
    if (Animation3D* cached = Animation3DCache::getInstance()->getAnimation(fullPath + "#" + animationName)) {
        return cached;
    }
    auto* animation = new (std::nothrow) Animation3D();
    // initWithFile caches the new animation, so a second create with the same file and name
    // returns this same object.
    if (animation && animation->initWithFile(filename, animationName)) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

bool Animation3D::initWithFile(const std::string& filename, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    Bundle3D* bundle = Bundle3D::createBundle();
    if (!bundle) return false;
    Animation3DData data;
    // && keeps loadAnimationData from running on a bundle that failed to load.
    const bool loaded = bundle->load(fullPath) && bundle->loadAnimationData(animationName, &data);
    if (loaded) {
        init(data);
        // Only successful loads are cached; the cache's retain keeps the animation alive after the
        // autorelease from create is drained.
        Animation3DCache::getInstance()->addAnimation(fullPath + "#" + animationName, this);
    }
    // The bundle is destroyed on both paths; by now init has built the curves from data.
    Bundle3D::destroyBundle(bundle);
    return loaded;
}

Animation3D::Curves& Animation3D::curvesOf(const std::string& bone) {
    _boneCurves.max_load_factor(1.0f);
    // operator[] inserts an empty pointer for a new bone; it is filled at once, so every stored
    // name maps to real Curves.
    auto& slot = _boneCurves[bone];
    if (!slot) slot = std::make_unique<Curves>();
    return *slot;
}

bool Animation3D::init(const Animation3DData& data) {
    _duration = data.totalTime;
    for (const auto& track : data.translationKeys) {
        // curvesOf runs before the empty check, so a bone whose lists are all empty still gets an
        // entry with three null curves, and getBoneCurveByName returns non-null for it.
        Curves& curves = curvesOf(track.first);
        if (track.second.empty()) continue;
        setRetained(curves.translateCurve, curveFromKeys<3>(track.second, track.first));
    }
    for (const auto& track : data.rotationKeys) {
        Curves& curves = curvesOf(track.first);
        if (track.second.empty()) continue;
        setRetained(curves.rotCurve, curveFromKeys<4>(track.second, track.first));
    }
    for (const auto& track : data.scaleKeys) {
        Curves& curves = curvesOf(track.first);
        if (track.second.empty()) continue;
        setRetained(curves.scaleCurve, curveFromKeys<3>(track.second, track.first));
    }
    return true;
}

// Null only for a name that appeared in none of the three key maps.
const Animation3D::Curves* Animation3D::getBoneCurveByName(const std::string& name) const {
    const auto it = _boneCurves.find(name);
    return it == _boneCurves.end() ? nullptr : it->second.get();
}

Animation3DCache* Animation3DCache::getInstance() {
    if (!s_cache) {
        // The purge is registered once, together with the cache it destroys.
        s_cache = new Animation3DCache();
        registerResetPurge(&Animation3DCache::destroyInstance);
    }
    return s_cache;
}

void Animation3DCache::destroyInstance() {
    delete s_cache;
    s_cache = nullptr;
}

Animation3DCache::~Animation3DCache() {
    // Drops the retain taken in addAnimation for each entry.
    for (auto& entry : _animations) entry.second->release();
}

void Animation3DCache::addAnimation(const std::string& key, Animation3D* animation) {
    // The first animation stored under a key wins; null is ignored.
    if (!animation || _animations.count(key)) return;
    _animations.max_load_factor(1.0f);
    animation->retain();
    _animations.emplace(key, animation);
}

Animation3D* Animation3DCache::getAnimation(const std::string& key) const {
    const auto it = _animations.find(key);
    return it == _animations.end() ? nullptr : it->second;
}

}  // namespace tessel
