#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"

namespace tessel {
namespace test {

// Armature configuration files written into a fresh folder; the registry
// and the reader's list of loaded files start empty in every test.
class ArmatureDataTest : public ::testing::Test {
protected:
    void TearDown() override { studio::ArmatureDataManager::destroyInstance(); }

    studio::ArmatureDataManager* registry() const { return studio::ArmatureDataManager::getInstance(); }

    // Writes the file and reads it as the registry would (without sheets).
    std::string load(const std::string& name, const std::string& content) {
        const std::string path = _dir.write(name, content);
        studio::DataReaderHelper::getInstance()->addDataFromFile(path);
        return path;
    }

    const tessel::testing::ScratchDir& dir() const { return _dir; }

private:
    tessel::testing::ScratchDir _dir;
};

}  // namespace test
}  // namespace tessel
