/*
 * Shared helpers for the armature readers. They keep a per-file record budget and a per-bone frame
 * cap, and convert numbers with saturation instead of overflow. They also run the passes that
 * unwrap skews and append a closing frame, and register decoded data and sprite sheets with the
 * ArmatureDataManager instance. takeRecord is called before each record is allocated; the passes
 * run after a movement bone's frames are read.
 */
#include "tessel/editor/animation/armatures/data_reader_common.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/value.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"

namespace studio {
namespace armature_reading {

bool takeRecord(DataInfo& info) {
    // Once the limit is hit, every later call fails. The flag keeps the log to one line per file
    // and lets readers end their loops.
    if (info.records >= kMaxRecordsPerFile) {
        if (!info.reportedRecordLimit) {
            info.reportedRecordLimit = true;
            tessel::log("armature data %s: more than %d records; the rest are left out", info.filePath.c_str(),
                        kMaxRecordsPerFile);
        }
        return false;
    }
    ++info.records;
    return true;
}

bool roomForFrame(const MovementBoneData& movementBoneData, const DataInfo& info) {
    if (movementBoneData.frameList.size() < static_cast<size_t>(kMaxFramesPerMovementBone)) return true;
    // Logged only when the list is exactly at the cap, that is, on the first refusal; later checks
    // stay silent.
    if (movementBoneData.frameList.size() == static_cast<size_t>(kMaxFramesPerMovementBone)) {
        tessel::log("armature data %s: movement bone %s has more than %d frames; the rest are left out",
                    info.filePath.c_str(), movementBoneData.name.c_str(), kMaxFramesPerMovementBone);
    }
    return false;
}

int saturatingInt(double value) {
    // NaN gives 0 and values beyond the int range clamp. In-range values truncate toward zero, so
    // 2.9 gives 2 and -2.9 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

// Summing in double cannot overflow, so INT_MAX + 1 clamps to INT_MAX.
int saturatingAdd(int a, int b) { return saturatingInt(static_cast<double>(a) + static_cast<double>(b)); }

float narrowToFloat(double value) {
    // Out-of-range doubles become plus or minus infinity instead of going through an undefined
    // conversion; NaN passes through.
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(value);
}

bool parseInt(const char* text, int& out) {
    if (!text) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // Text with no digits returns false and leaves out unchanged. Trailing text after the digits
    // is accepted, so "12px" gives 12.
    if (end == text) return false;
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
        // On overflow, strtoll's clamped result keeps its sign, so out-of-range text saturates to
        // INT_MIN or INT_MAX.
        out = value < 0 ? INT_MIN : INT_MAX;
    } else {
        out = static_cast<int>(value);
    }
    return true;
}

int parseIntOrZero(const char* text) {
    int value = 0;
    parseInt(text, value);
    return value;
}

namespace {

// Moves earlier by one full turn toward later when they are more than π apart. For example,
// earlier -3 and later 3 differ by 6, so earlier becomes about 3.28. Only one turn is ever added.
float unwrapped(float earlier, float later) {
    const float difference = later - earlier;
    const double d = difference;
    if (d < -M_PI || d > M_PI) {
        const double turn = d < 0 ? -2.0 * M_PI : 2.0 * M_PI;
        return static_cast<float>(static_cast<double>(earlier) + turn);
    }
    return earlier;
}

}  // namespace

void unwrapSkews(MovementBoneData* movementBoneData) {
    tessel::Vector<FrameData*>& frames = movementBoneData->frameList;
    // Walks from the end, so each earlier frame is compared with a later one that is already
    // adjusted. The test j-- > 1 stops before index 0 and skips lists of 0 or 1 frames.
    for (size_t j = frames.size(); j-- > 1;) {
        FrameData* later = frames.at(j);
        FrameData* earlier = frames.at(j - 1);
        earlier->skewX = unwrapped(earlier->skewX, later->skewX);
        earlier->skewY = unwrapped(earlier->skewY, later->skewY);
    }
}

void addClosingFrame(MovementBoneData* movementBoneData) {
    if (movementBoneData->frameList.empty()) return;
    FrameData* closing = new (std::nothrow) FrameData();
    if (!closing) return;
    // The copy takes the last frame's pose; only its start index changes.
    closing->copy(movementBoneData->frameList.back());
    closing->frameIndex = saturatingInt(movementBoneData->duration);
    movementBoneData->addFrameData(closing);
    closing->release();
}

std::string stripExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

void registerArmature(ArmatureData* data, const DataInfo& dataInfo) {
    if (ArmatureDataManager* registry = ArmatureDataManager::getInstance())
        registry->addArmatureData(data->name, data, dataInfo.filePath);
}

void registerAnimation(AnimationData* data, const DataInfo& dataInfo) {
    if (ArmatureDataManager* registry = ArmatureDataManager::getInstance())
        registry->addAnimationData(data->name, data, dataInfo.filePath);
}

void registerTexture(TextureData* data, const DataInfo& dataInfo) {
    if (ArmatureDataManager* registry = ArmatureDataManager::getInstance())
        registry->addTextureData(data->name, data, dataInfo.filePath);
}

void addSpriteSheet(const std::string& configEntry, const DataInfo& dataInfo, bool checkFiles) {
    const std::string stem = dataInfo.baseFilePath + stripExtension(configEntry);
    const std::string plist = stem + ".plist";
    const std::string image = stem + ".png";
    if (checkFiles) {
        tessel::FileUtils* files = tessel::FileUtils::getInstance();
        // A missing plist or image means no sheet is added, and nothing is logged.
        if (!files->isFileExist(plist) || !files->isFileExist(image)) return;
        // A particle definition shares the extension; it is no sheet.
        const tessel::ValueMap dictionary = files->getValueMapFromFile(plist);
        if (dictionary.find("particleLifespan") != dictionary.end()) return;
    }
    if (ArmatureDataManager* registry = ArmatureDataManager::getInstance())
        registry->addSpriteFrameFromFile(plist, image, dataInfo.filePath);
}

}  // namespace armature_reading
}  // namespace studio
