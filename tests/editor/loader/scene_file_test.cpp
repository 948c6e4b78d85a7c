/*
 * Implements the scene test fixture. SetUp lists the scratch folder before the source tree's res
 * folder on the search path, so files a test writes are searched first. The helpers chain compile,
 * write and load, taking a scene from XML to bytes, then to a file in the scratch folder, then to
 * a node.
 */
#include "scene_file_test.h"

#include <cstdlib>
#include <fstream>

#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/cs_loader.h"

namespace tessel {
namespace test {

void SceneFileTest::SetUp() {
    HeadlessDirectorTest::SetUp();
    FileUtils::getInstance()->setSearchPaths({_scratch.path(), sourceDir() + "/res/"});
}

std::string SceneFileTest::sourceDir() {
    // Without TESSEL_SOURCE_DIR the current directory is used, so resources resolve under ./res/.
    const char* dir = std::getenv("TESSEL_SOURCE_DIR");
    return dir ? dir : ".";
}

std::vector<uint8_t> SceneFileTest::compile(const std::string& xml) {
    std::vector<uint8_t> bytes;
    std::string error;
    // A refused scene fails the test but still returns its possibly empty byte vector, so callers
    // go on unless they assert.
    EXPECT_TRUE(scenecompiler::compileScene(xml, bytes, error)) << error;
    return bytes;
}

std::string SceneFileTest::writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    return _scratch.write(name, std::string(bytes.begin(), bytes.end()));
}

std::string SceneFileTest::compileToFile(const std::string& name, const std::string& xml) {
    return writeBytes(name, compile(xml));
}

Node* SceneFileTest::load(const std::string& xml, const std::string& name) {
    compileToFile(name, xml);
    // The loader opens the file by its bare name, which works because the scratch folder is first
    // on the search path.
    return CSLoader::createNodeFromFile(name);
}

}  // namespace test
}  // namespace tessel
