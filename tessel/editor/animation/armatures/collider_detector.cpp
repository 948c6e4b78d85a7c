/*
 * Builds collision bodies, each pairing a contour with a buffer of its transformed corners, and a
 * detector that keeps a list of those bodies for one display. A detector is made through create,
 * which runs init and then autorelease; init clears the body list and, in the bone form, stores
 * the bone. Each added contour becomes one body. While the detector is active, updateTransform
 * refills every body's corner buffer from its contour's corners.
 */
#include "tessel/editor/animation/armatures/collider_detector.h"

#include <new>

#include "tessel/editor/animation/armatures/datas.h"
#include "tessel/math/affine_transform.h"

namespace studio {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData) {
    tessel::safeRetain(_contourData);
    // The buffer is sized to the contour's corner count at once, so readers see one (0, 0) entry
    // per corner before the first update.
    if (_contourData) _calculatedVertexList.assign(_contourData->vertexList.size(), tessel::Vec2());
}

ColliderBody::~ColliderBody() { tessel::safeRelease(_contourData); }

ColliderDetector* ColliderDetector::create() {
    ColliderDetector* detector = new (std::nothrow) ColliderDetector();
    if (detector && detector->init()) {
        detector->autorelease();
        return detector;
    }
    delete detector;
    return nullptr;
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    ColliderDetector* detector = new (std::nothrow) ColliderDetector();
    if (detector && detector->init(bone)) {
        detector->autorelease();
        return detector;
    }
    delete detector;
    return nullptr;
}

bool ColliderDetector::init() {
    _colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone) {
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData) {
    ColliderBody* body = new (std::nothrow) ColliderBody(contourData);
    if (!body) return;
    _colliderBodyList.pushBack(body);
    // The release balances the reference from new; the body stays reachable through the list.
    body->release();
}

void ColliderDetector::addContourDataList(const tessel::Vector<ContourData*>& contourDataList) {
    for (ContourData* contour : contourDataList) addContourData(contour);
}

void ColliderDetector::setActive(bool active) {
    if (_active != active) _active = active;
}

void ColliderDetector::updateTransform(const tessel::Mat4& transform) {
    if (!_active) return;
    for (ColliderBody* body : _colliderBodyList) {
        const ContourData* contour = body->getContourData();
        if (!contour) continue;
        std::vector<tessel::Vec2>& calculated = body->calculatedVertexList();
        const size_t count = contour->vertexList.size();
        // Resizing on every update keeps the buffer matched to the contour if corners were added
        // after the body was made.
        calculated.resize(count);
        for (size_t i = 0; i < count; ++i) calculated[i] = tessel::PointApplyTransform(contour->vertexList[i], transform);
    }
}

}  // namespace studio
