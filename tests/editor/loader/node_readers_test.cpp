// Scenes written as editor XML, compiled by the scene compiler and loaded
// back: node kinds, names, options and the tree.
#include <gtest/gtest.h>

#include <string>

#include "scene_file_test.h"
#include "tessel/content/particle_system_quad.h"
#include "tessel/content/tmx_tiled_map.h"
#include "tessel/core/file_utils.h"
#include "tessel/editor/loader/cs_loader.h"
#include "tessel/editor/loader/missing_resource.h"
#include "tessel/editor/animation/actions/com_audio.h"
#include "tessel/editor/animation/timelines/object_extension_data.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/layout_component.h"

namespace tessel {
namespace {

using ui::LayoutComponent;

// Writes particle lists and tile maps into the scratch area, for scenes compiled from editor XML.
class NodeReadersTest : public test::SceneFileTest {
protected:
    // A particle list whose texture is one of the game's images.
    void writeParticleList(const std::string& name) {
        // The list sets 20 particles and names "1.png" as its texture.
        _scratch.write(name,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>maxParticles</key><integer>20</integer><key>duration</key><real>-1</real>"
                       "<key>emitterType</key><integer>0</integer><key>particleLifespan</key><real>1</real>"
                       "<key>startParticleSize</key><real>8</real><key>speed</key><real>10</real>"
                       "<key>blendFuncSource</key><integer>770</integer>"
                       "<key>blendFuncDestination</key><integer>1</integer>"
                       "<key>textureFileName</key><string>1.png</string></dict></plist>\n");
    }
    // A tile map over the game's 50 x 50 images; `tilesets` and `layers` are
    // the inner elements.
    void writeMap(const std::string& name, const std::string& tilesets, const std::string& layers) {
        // The map is 2 tiles wide and 1 high, so every layer written by layer() holds exactly two
        // cells.
        _scratch.write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
                             "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" height=\"1\" "
                             "tilewidth=\"50\" tileheight=\"50\">\n" +
                                 tilesets + layers + "</map>\n");
        // The source image is written as "tile.png", the name every tileset() element points to.
        // Each map written here can therefore find its image.
        const std::string png = FileUtils::getInstance()->getStringFromFile(sourceDir() + "/res/1.png");
        _scratch.write("tile.png", png);
    }
    static std::string tileset(int firstGid) {
        // Each set holds a single tile, so it covers only the GID equal to `firstGid`. For
        // example, tileset(5) covers GID 5 alone.
        return "<tileset firstgid=\"" + std::to_string(firstGid) +
               "\" name=\"t\" tilewidth=\"50\" tileheight=\"50\" tilecount=\"1\" columns=\"1\">"
               "<image source=\"tile.png\" width=\"50\" height=\"50\"/></tileset>\n";
    }
    // Two cells, GIDs given as "a,b", written as tile elements.
    static std::string layer(const std::string& name, const std::string& gids, bool visible = true) {
        // The text is split at its first comma. With no comma, find gives npos and npos + 1 wraps
        // to 0, so both substr calls return the whole string and both cells get it.
        const size_t comma = gids.find(',');
        // A hidden layer gets visible="0". Visible layers leave the attribute out.
        return "<layer name=\"" + name + "\" width=\"2\" height=\"1\"" + (visible ? "" : " visible=\"0\"") +
               "><data><tile gid=\"" + gids.substr(0, comma) + "\"/><tile gid=\"" + gids.substr(comma + 1) +
               "\"/></data></layer>\n";
    }
    static const studio::ObjectExtensionData* extension(Node* node) {
        // Returns null when the user object is absent or of another type, so callers check before
        // use.
        return dynamic_cast<studio::ObjectExtensionData*>(node->getUserObject());
    }
};

TEST_F(NodeReadersTest, SceneWithEveryNodeKindLoadsBackWithItsTreeAndOptions) {
    writeParticleList("fire.plist");
    // A one-tile set and a layer whose two cells both use GID 1, so this map loads.
    writeMap("level.tmx", tileset(1), layer("cells", "1,1"));
    // The nested scene is compiled ahead of time so the ProjectNode below has a tree to load.
    compileToFile("inner.csb", scene(R"(<Node Class="Node" Name="inner_root"><Children>
        <Node Class="Node" Name="inner_child"/></Children></Node>)"));
    // The root sets every common attribute and child element. Its children cover one node of each
    // kind, in a fixed order.
    Node* root = load(scene(R"(
      <Node Class="Node" Name="root" Tag="7" ActionTag="42" ZOrder="3" Alpha="200" UserData="hello"
            RotationSkewX="10" RotationSkewY="20" FrameEvent="ev">
        <Position X="12.5" Y="-4"/><Scale ScaleX="2" ScaleY="0.5"/><AnchorPoint ScaleX="0.25" ScaleY="0.75"/>
        <CColor A="255" R="10" G="20" B="30"/><Size X="100" Y="50"/>
        <Children>
          <Node Class="SingleNode" Name="single"/>
          <Node Class="Sprite" Name="image"><FileData Type="Normal" Path="1.png"/></Node>
          <Node Class="Sprite" Name="frame"><FileData Type="PlistSubImage" Path="blank.png" Plist="allPng.plist"/></Node>
          <Node Class="Particle" Name="fire"><FileData Path="fire.plist"/></Node>
          <Node Class="GameMap" Name="map"><FileData Path="level.tmx"/></Node>
          <Node Class="ProjectNode" Name="nested" InnerActionSpeed="2"><FileData Path="inner.csd"/></Node>
          <Node Class="SimpleAudio" Name="music" Loop="True" Volume="0.7"><FileData Path="sound/bj.mp3"/></Node>
        </Children>
      </Node>)"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getTag(), 7);
    EXPECT_EQ(root->getLocalZOrder(), 3);
    EXPECT_EQ(root->getOpacity(), 200);
    EXPECT_EQ(root->getColor(), ColorRGB(10, 20, 30));
    EXPECT_EQ(root->getPosition(), Vec2(12.5f, -4));
    EXPECT_FLOAT_EQ(root->getScaleX(), 2);
    EXPECT_FLOAT_EQ(root->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(root->getRotationSkewX(), 10);
    EXPECT_FLOAT_EQ(root->getRotationSkewY(), 20);
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(root->getContentSize(), Size(100, 50));
    // Colour and opacity cascading are expected to be on for nodes read this way.
    EXPECT_TRUE(root->isCascadeColorEnabled());
    EXPECT_TRUE(root->isCascadeOpacityEnabled());
    ASSERT_NE(extension(root), nullptr);
    EXPECT_EQ(extension(root)->getActionTag(), 42);
    // UserData "hello" becomes the record's custom property, next to ActionTag 42.
    EXPECT_EQ(extension(root)->getCustomProperty(), "hello");

    ASSERT_EQ(root->getChildrenCount(), 7u);
    // The audio node takes its component and then the common options.
    const char* names[] = {"single", "image", "frame", "fire", "map", "nested", "music"};
    // Children keep their XML order.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(root->getChildren().at(i)->getName(), names[i]);

    auto* image = dynamic_cast<Sprite*>(root->getChildByName("image"));
    ASSERT_NE(image, nullptr);
    // "1.png" resolves, so the sprite gets a texture and no missing-resource label.
    EXPECT_NE(image->getTexture(), nullptr);
    EXPECT_EQ(test::SceneFileTest::sourceDir().empty(), false);
    EXPECT_EQ(studio::getMissingResourceText(image), "");
    EXPECT_EQ(image->getContentSize(), Size(0, 0)) << "the common size is applied after the image";

    auto* frame = dynamic_cast<Sprite*>(root->getChildByName("frame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isPlistLoaded("allPng.plist"))
        << "the file's sheet list is loaded before the tree";
    EXPECT_EQ(studio::getMissingResourceText(frame), "");

    auto* fire = dynamic_cast<ParticleSystemQuad*>(root->getChildByName("fire"));
    ASSERT_NE(fire, nullptr);
    // The particle node is expected to use grouped positions. The plist written above has no
    // position-type key.
    EXPECT_EQ(fire->getPositionType(), ParticleSystem::PositionType::GROUPED);

    // The two-cell map loads as a real TMXTiledMap.
    EXPECT_NE(dynamic_cast<TMXTiledMap*>(root->getChildByName("map")), nullptr);

    Node* nested = root->getChildByName("nested");
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->getChildrenCount(), 1u) << "the nested file's tree, renamed by the outer node";
    EXPECT_EQ(nested->getChildren().at(0)->getName(), "inner_child");

    Node* music = root->getChildren().at(6);
    // The audio node has no children. The sound lives in a ComAudio component found under the
    // node's name.
    EXPECT_EQ(music->getChildrenCount(), 0u);
    auto* audio = dynamic_cast<studio::ComAudio*>(music->getComponent("music"));
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->isLoop());
    // The looping flag and the sound path are stored as written.
    EXPECT_EQ(audio->getFile(), "sound/bj.mp3");
}

TEST_F(NodeReadersTest, XmlDefaultsAndValueConversions) {
    // Each case gives extra root attributes and child elements, plus the expected visibility,
    // anchor, tag, opacity and X scale.
    struct Case {
        const char* attributes;
        const char* children;
        bool visible;
        Vec2 anchor;
        int tag;
        uint8_t opacity;
        float scaleX;
    };
    const Case cases[] = {
        // No AnchorPoint child: (0, 0), which differs from 0.5 and is applied.
        {"", "", true, Vec2(0, 0), 0, 255, 1},
        // "Visible" is not the visibility; "VisibleForFrame" is, as "True" only.
        {R"(Visible="False")", "", true, Vec2(0, 0), 0, 255, 1},
        {R"(VisibleForFrame="true")", "", false, Vec2(0, 0), 0, 255, 1},
        {R"(VisibleForFrame="1")", "", false, Vec2(0, 0), 0, 255, 1},
        {R"(VisibleForFrame="True")", "", true, Vec2(0, 0), 0, 255, 1},
        // Leading-number conversions; alpha keeps the low byte.
        {R"(Tag="12abc" Alpha="300")", "", true, Vec2(0, 0), 12, 44, 1},
        {R"(Tag="abc")", R"(<Scale ScaleX="x" ScaleY="1"/>)", true, Vec2(0, 0), 0, 255, 0},
        // The anchor child reads ScaleX and ScaleY, never X and Y.
        {"", R"(<AnchorPoint X="0.5" Y="0.5"/>)", true, Vec2(0, 0), 0, 255, 1},
        {R"(Tag="1" Tag2="5")", R"(<AnchorPoint ScaleX="0.5" ScaleY="1"/>)", true, Vec2(0.5f, 1), 1, 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + c.children);
        // The case text is spliced into a root Node's start tag and body.
        Node* node = load(scene(std::string("<Node Class=\"Node\" ") + c.attributes + ">" + c.children + "</Node>"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->isVisible(), c.visible);
        EXPECT_EQ(node->getAnchorPoint(), c.anchor);
        // Only the leading number counts: "12abc" reads as 12 and "abc" as 0. "Tag2" is a separate
        // attribute that leaves the tag at 1.
        EXPECT_EQ(node->getTag(), c.tag);
        // Alpha 300 keeps its low byte: 300 - 256 = 44.
        EXPECT_EQ(node->getOpacity(), c.opacity);
        // ScaleX "x" reads as 0, and the node is then scaled by 0.
        EXPECT_FLOAT_EQ(node->getScaleX(), c.scaleX);
    }
}

TEST_F(NodeReadersTest, LayoutComponentTakesTheRecordsValuesAndEdges) {
    struct Case {
        const char* horizontal;
        const char* vertical;
        LayoutComponent::HorizontalEdge h;
        LayoutComponent::VerticalEdge v;
    };
    // Edge names match exactly. "BothEdge" gives Center on either axis, while "leftedge" or an
    // empty value gives None.
    const Case cases[] = {
        {"BothEdge", "TopEdge", LayoutComponent::HorizontalEdge::Center, LayoutComponent::VerticalEdge::Top},
        {"LeftEdge", "BottomEdge", LayoutComponent::HorizontalEdge::Left, LayoutComponent::VerticalEdge::Bottom},
        {"RightEdge", "BothEdge", LayoutComponent::HorizontalEdge::Right, LayoutComponent::VerticalEdge::Center},
        {"leftedge", "", LayoutComponent::HorizontalEdge::None, LayoutComponent::VerticalEdge::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizontal);
        // LeftMargin 5 and TopMargin 7 are the same in every case; only the edges change.
        Node* node = load(scene(std::string(R"(<Node Class="Node" LeftMargin="5" TopMargin="7" HorizontalEdge=")") +
                                c.horizontal + "\" VerticalEdge=\"" + c.vertical + "\"/>"));
        ASSERT_NE(node, nullptr);
        // The component is looked up under LayoutComponent's own component name.
        auto* layout = dynamic_cast<LayoutComponent*>(node->getComponent(LayoutComponent::kComponentName));
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->getHorizontalEdge(), c.h);
        EXPECT_EQ(layout->getVerticalEdge(), c.v);
        EXPECT_FLOAT_EQ(layout->getLeftMargin(), 5);
        EXPECT_FLOAT_EQ(layout->getTopMargin(), 7);
    }
    // Only the X position percent and the width percent are switched on. PrePosition and PreSize
    // supply the values.
    Node* percent = load(scene(R"(<Node Class="Node" PositionPercentXEnabled="True" PercentWidthEnabled="True">
        <PrePosition X="0.25" Y="0.5"/><PreSize X="0.5" Y="0.1"/></Node>)"));
    ASSERT_NE(percent, nullptr);
    auto* layout = dynamic_cast<LayoutComponent*>(percent->getComponent(LayoutComponent::kComponentName));
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->isPositionPercentXEnabled());
    // Percent Y is off, yet its value 0.5 is stored all the same.
    EXPECT_FALSE(layout->isPositionPercentYEnabled());
    EXPECT_FLOAT_EQ(layout->getPositionPercentX(), 0.25f);
    EXPECT_FLOAT_EQ(layout->getPositionPercentY(), 0.5f);
    EXPECT_TRUE(layout->isPercentWidthEnabled());
    // The width percent is PreSize's X, 0.5.
    EXPECT_FLOAT_EQ(layout->getPercentWidth(), 0.5f);
}

TEST_F(NodeReadersTest, WhiteFullAlphaLeavesOpacityButSetsColourAndEachLoadGetsItsOwnRecord) {
    // A node with only a tag: it has no colour element and no Alpha attribute.
    const std::string xml = scene(R"(<Node Class="Node" Tag="3"/>)");
    Node* first = load(xml);
    ASSERT_NE(first, nullptr);
    // Opacity and colour are changed after the first load, so the second load shows whether
    // anything carries over from this node.
    first->setOpacity(17);
    first->setColor(ColorRGB(1, 2, 3));
    // Applying the same table again: opacity untouched, colour white, new record.
    const auto bytes = compile(xml);
    // The old record is retained so its memory stays allocated. Otherwise the new record could
    // take the same address, and the inequality below could not tell them apart.
    Ref* oldRecord = first->getUserObject();
    oldRecord->retain();
    Node* second = CSLoader::createNodeFromFile("scene.csb");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->getUserObject(), oldRecord);
    // Released only after the comparison.
    oldRecord->release();
    // The second load gives white and full opacity, not the 17 and (1, 2, 3) set on the first
    // node.
    EXPECT_EQ(second->getColor(), ColorRGB(255, 255, 255));
    EXPECT_EQ(second->getOpacity(), 255);
}

TEST_F(NodeReadersTest, SpritesShowWhatIsMissing) {
    struct Case {
        const char* fileData;
        const char* label;
    };
    // The expected label is the missing path followed by " missed". With no path, as with an empty
    // Path or no FileData, it is just " missed".
    const Case cases[] = {
        {R"(<FileData Type="Normal" Path="nothing.png"/>)", "nothing.png missed"},
        {R"(<FileData Type="Normal" Path=""/>)", " missed"},
        {"", " missed"},
        // A frame that is not cached: the sheet is missing...
        {R"(<FileData Type="PlistSubImage" Path="nope.png" Plist="gone.plist"/>)", "gone.plist missed"},
        // ...or sheet and texture exist, and the frame just is not in it.
        {R"(<FileData Type="PlistSubImage" Path="nope.png" Plist="viewPng.plist"/>)", " missed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileData);
        // The sheet's frames are dropped each time, so the last case starts with "viewPng.plist"
        // uncached.
        SpriteFrameCache::getInstance()->removeFramesOfPlist("viewPng.plist");
        Node* root = load(scene(std::string(R"(<Node Class="Node"><Children><Node Class="Sprite" Name="s">)") +
                                c.fileData + "</Node></Children></Node>"));
        ASSERT_NE(root, nullptr);
        Node* sprite = root->getChildByName("s");
        ASSERT_NE(dynamic_cast<Sprite*>(sprite), nullptr) << "the sprite is built all the same";
        EXPECT_EQ(studio::getMissingResourceText(sprite), c.label);
    }
}

TEST_F(NodeReadersTest, SpriteColourAlphaBlendAndFlips) {
    Node* root = load(scene(R"(<Node Class="Node"><Children>
        <Node Class="Sprite" Name="a" Alpha="255" FlipX="True"><FileData Type="Normal" Path="1.png"/>
          <CColor A="128" R="255" G="255" B="255"/></Node>
        <Node Class="Sprite" Name="b" FlipY="True"><FileData Type="Normal" Path="1.png"/>
          <BlendFunc Src="770" Dst="1"/></Node>
      </Children></Node>)"));
    ASSERT_NE(root, nullptr);
    auto* a = dynamic_cast<Sprite*>(root->getChildByName("a"));
    auto* b = dynamic_cast<Sprite*>(root->getChildByName("b"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getOpacity(), 128) << "the colour's own alpha wins for sprites";
    EXPECT_TRUE(a->isFlippedX());
    EXPECT_FALSE(a->isFlippedY());
    EXPECT_EQ(a->getBlendFunc().src, 1u) << "one, one-minus-source-alpha unless the file says";
    EXPECT_EQ(a->getBlendFunc().dst, 771u);
    // The BlendFunc element's Src 770 and Dst 1 replace that default.
    EXPECT_EQ(b->getBlendFunc().src, 770u);
    EXPECT_EQ(b->getBlendFunc().dst, 1u);
    EXPECT_TRUE(b->isFlippedY());
}

TEST_F(NodeReadersTest, MissingParticleAndMapFilesLeaveLabelledNodes) {
    // Both files are absent. The tags check that common options still reach the nodes left in
    // their place.
    Node* root = load(scene(R"(<Node Class="Node"><Children>
        <Node Class="Particle" Name="p" Tag="5"><FileData Path="none.plist"/></Node>
        <Node Class="GameMap" Name="m" Tag="6"><FileData Path="none.tmx"/></Node>
      </Children></Node>)"));
    ASSERT_NE(root, nullptr);
    Node* p = root->getChildByName("p");
    Node* m = root->getChildByName("m");
    ASSERT_TRUE(p && m);
    // The particle entry gives a node that is not a ParticleSystem.
    EXPECT_EQ(dynamic_cast<ParticleSystem*>(p), nullptr);
    EXPECT_EQ(studio::getMissingResourceText(p), "none.plist missed");
    EXPECT_EQ(p->getTag(), 5);
    // The map gets the same label form.
    EXPECT_EQ(studio::getMissingResourceText(m), "none.tmx missed");
    EXPECT_EQ(m->getTag(), 6);
}

TEST_F(NodeReadersTest, TileMapsAreCheckedForTilesNoTilesetHolds) {
    struct Case {
        std::string tilesets;
        std::string layers;
        const char* label;  // "" when the map loads
    };
    // In order: two empty visible cells fail, one non-zero cell passes, a hidden layer is not
    // checked, and GIDs 2 and 3 fall below tileset(5)'s first GID. A map with no tileset fails,
    // and one with no layer reports an empty layer name.
    const Case cases[] = {
        {tileset(1), layer("cells", "1,0"), ""},
        {tileset(1), layer("empty", "0,0"), "Some error of gid are in TMX Layer 'empty'"},
        {tileset(1), layer("hidden", "0,0", false), ""},
        // Two sets: GIDs below the second set's first still pass through the first.
        {tileset(1) + tileset(100), layer("low", "1,1"), ""},
        {tileset(5), layer("below", "2,3"), "Some error of gid are in TMX Layer 'below'"},
        {"", layer("noset", "1,1"), "Some error of gid are in TMX Layer 'noset'"},
        {tileset(1), "", "Some error of gid are in TMX Layer ''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case rewrites check.tmx, so no map file is shared between cases.
        writeMap("check.tmx", c.tilesets, c.layers);
        // Scale 3 is set so the scale of any labelled fallback node can be checked below.
        Node* root = load(scene(R"(<Node Class="Node"><Children>
            <Node Class="GameMap" Name="m"><Scale ScaleX="3" ScaleY="3"/><FileData Path="check.tmx"/></Node>
          </Children></Node>)"));
        ASSERT_NE(root, nullptr);
        Node* map = root->getChildByName("m");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(studio::getMissingResourceText(map), c.label);
        // A non-empty label means the map was rejected.
        if (*c.label) {
            EXPECT_EQ(dynamic_cast<TMXTiledMap*>(map), nullptr);
            EXPECT_FLOAT_EQ(map->getScaleX(), 1.0f) << "the labelled node is shown unscaled";
        } else {
            EXPECT_NE(dynamic_cast<TMXTiledMap*>(map), nullptr);
        }
    }
}

}  // namespace
}  // namespace tessel
