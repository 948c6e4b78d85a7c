/*
 * Drives SAXParser with a Recorder delegate that turns every start, end and text callback into one
 * line of text, then compares those lines with what each document should produce. replay parses an
 * in-memory buffer after init with UTF-8. It also checks that every callback receives the parser
 * itself as its context pointer. The last test points the Linux file utilities at a scratch
 * directory with a search path, to cover the file-name form of parse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "tessel/core/sax_parser.h"
#include "tessel/platform/linux/file_utils_linux.h"

namespace tessel {
namespace {

using testing::ScratchDir;

// Records every call as one line of text.
class Recorder : public SAXDelegator {
public:
    void startElement(void* ctx, const char* name, const char** atts) override {
        contexts.push_back(ctx);
        std::string line = std::string("start ") + name;
        // Attributes arrive as one flat name, value, name, value array that ends in a null entry,
        // so the loop steps by two until it meets that entry.
        for (const char** a = atts; *a; a += 2) line += std::string(" ") + a[0] + "=" + a[1];
        events.push_back(line);
    }
    void endElement(void* ctx, const char* name) override {
        contexts.push_back(ctx);
        events.push_back(std::string("end ") + name);
    }
    void handleText(void* ctx, const char* s, int len) override {
        contexts.push_back(ctx);
        events.push_back("text " + std::string(s, static_cast<size_t>(len)));
    }
    std::vector<std::string> events;
    std::vector<void*> contexts;
};

std::vector<std::string> replay(const std::string& xml, bool* result = nullptr) {
    SAXParser parser;
    Recorder recorder;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&recorder);
    const bool ok = parser.parse(xml.data(), xml.size());
    if (result) *result = ok;
    for (void* ctx : recorder.contexts) EXPECT_EQ(ctx, &parser);
    return recorder.events;
}

TEST(SAXParserTest, EventsArriveInDocumentOrder) {
    EXPECT_EQ(replay("<?xml version=\"1.0\"?><!-- c --><a>x<b/>y</a>"),
              (std::vector<std::string>{"start a", "text x", "start b", "end b", "text y", "end a"}));
}

TEST(SAXParserTest, AttributesInOrderAndEntitiesReplaced) {
    EXPECT_EQ(replay("<map w=\"2\" name=\"a&amp;b\" q='&quot;&lt;&gt;&apos;'>1 &lt; 2<![CDATA[<raw>]]></map>"),
              (std::vector<std::string>{"start map w=2 name=a&b q=\"<>'", "text 1 < 2", "text <raw>", "end map"}));
}

TEST(SAXParserTest, ElementWithoutAttributesGetsOnlyTheTerminator) {
    class FirstEntry : public Recorder {
    public:
        // Only the first slot is read: for an element without attributes it must already be the
        // terminating null, not a missing array.
        void startElement(void*, const char*, const char** atts) override { first = atts[0]; }
        const char* first = "unset";
    } probe;
    SAXParser parser;
    parser.setDelegator(&probe);
    const std::string xml = "<plain/>";
    parser.parse(xml.data(), xml.size());
    EXPECT_EQ(probe.first, nullptr);
}

TEST(SAXParserTest, WhitespaceIsKeptInsideText) {
    // Leading, inner and trailing spaces all reach handleText unchanged; nothing is trimmed or
    // collapsed.
    EXPECT_EQ(replay("<a>  two  spaces </a>"), (std::vector<std::string>{"start a", "text   two  spaces ", "end a"}));
}

TEST(SAXParserTest, MalformedBufferStillReportsSuccess) {
    bool ok = false;
    // Mismatched tags and an empty buffer both still make parse return true, so the result says
    // nothing about whether the document is well formed.
    replay("<a><b></a>", &ok);
    EXPECT_TRUE(ok);
    replay("", &ok);
    EXPECT_TRUE(ok);
}

TEST(SAXParserTest, FileFormResolvesThroughSearchPathsAndRefusesEmptyFiles) {
    ScratchDir dir;
    // The singleton is destroyed first so that it is rebuilt with a fresh root and search paths,
    // and it is destroyed again at the end so later tests start clean.
    FileUtils::destroyInstance();
    auto* fu = static_cast<FileUtilsLinux*>(FileUtils::getInstance());
    fu->setResourceRoot(dir.path());
    fu->setSearchPaths({"maps"});
    dir.write("maps/level.tmx", "<map><layer name=\"layer\"/></map>");
    dir.write("maps/empty.tmx", "");

    SAXParser parser;
    Recorder recorder;
    parser.setDelegator(&recorder);
    // A bare file name is found under the maps search path below the scratch root.
    EXPECT_TRUE(parser.parse(std::string("level.tmx")));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start map", "start layer name=layer", "end layer", "end map"}));
    recorder.events.clear();
    // Empty and missing files both make parse return false without a single callback reaching the
    // delegate.
    EXPECT_FALSE(parser.parse(std::string("empty.tmx")));
    EXPECT_FALSE(parser.parse(std::string("missing.tmx")));
    EXPECT_TRUE(recorder.events.empty());
    FileUtils::destroyInstance();
}

}  // namespace
}  // namespace tessel
