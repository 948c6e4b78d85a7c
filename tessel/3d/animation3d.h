#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "tessel/3d/animation_curve.h"
#include "tessel/3d/bundle3d_data.h"
#include "tessel/core/ref.h"

namespace tessel {

// A skeletal animation: per bone name up to three curves. Key times are
// fractions of the animation's length.
class Animation3D : public Ref {
public:
    struct Curves {
        Curves() = default;
        Curves(const Curves&) = delete;
        Curves& operator=(const Curves&) = delete;
        ~Curves();
        AnimationCurve<3>* translateCurve = nullptr;  // retained
        AnimationCurve<4>* rotCurve = nullptr;
        AnimationCurve<3>* scaleCurve = nullptr;
    };

    // The cached animation of the file and name, else a new one; null when
    // the file is missing, cannot be read or holds no such animation.
    static Animation3D* create(const std::string& filename, const std::string& animationName = "");
    ~Animation3D() override = default;

    bool initWithFile(const std::string& filename, const std::string& animationName);
    // Keys are sorted by time; keys whose time is not a number are dropped.
    bool init(const Animation3DData& data);

    const Curves* getBoneCurveByName(const std::string& name) const;
    const std::unordered_map<std::string, std::unique_ptr<Curves>>& getBoneCurves() const { return _boneCurves; }
    float getDuration() const { return _duration; }

protected:
    Animation3D() = default;
    Curves& curvesOf(const std::string& bone);

    std::unordered_map<std::string, std::unique_ptr<Curves>> _boneCurves;
    float _duration = 0.0f;
};

// Animations by full path + "#" + name, kept for the rest of the run.
class Animation3DCache {
public:
    static Animation3DCache* getInstance();
    static void destroyInstance();
    ~Animation3DCache();

    // Retains it; no change when the key is taken.
    void addAnimation(const std::string& key, Animation3D* animation);
    Animation3D* getAnimation(const std::string& key) const;

private:
    std::unordered_map<std::string, Animation3D*> _animations;
};

}  // namespace tessel
