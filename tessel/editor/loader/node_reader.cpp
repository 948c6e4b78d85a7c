/*
 * Builds plain tessel::Node objects from scene tables. NodeReader turns an XML element into the
 * common options table, and applies that table's name, transform, look, tag and extension record
 * to a node. SingleNodeReader wraps the same common table inside its own table and hands both
 * directions to the shared NodeReader instance. In each reader, createNodeFromOptions makes the
 * node first and applies the options only when creation succeeded.
 */
#include "tessel/editor/loader/node_reader.h"

#include "tessel/editor/loader/common_options.h"
#include "tessel/editor/loader/csb_generated.h"
#include "tessel/editor/animation/timelines/object_extension_data.h"
#include "tessel/editor/loader/reader_instance.h"
#include "tessel/scene/node.h"

namespace studio {

// createInstance hands out the same shared reader as getInstance, not a fresh one.
NodeReader* NodeReader::getInstance() { return sharedReader<NodeReader>(); }
tessel::Ref* NodeReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> NodeReader::createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                         flatbuffers::FlatBufferBuilder* builder) {
    // widget=false selects the plain-node form of the common options, for both reading and
    // writing.
    const CommonOptionsValues values = readCommonOptions(objectData, /*widget=*/false);
    return tableOffset(writeCommonOptions(builder, values, /*widget=*/false));
}

void NodeReader::applyOptions(tessel::Node* node, const flatbuffers::Table* table) {
    const auto* o = asTable<CsbCommonOptions>(table);
    // With no node or no table, nothing is applied.
    if (!node || !o) return;
    if (o->name()) node->setName(o->name()->str());
    if (const CsbVec2* p = o->position()) node->setPosition(tessel::Vec2(p->x(), p->y()));
    if (const CsbVec2* s = o->scale()) {
        // Values equal to the node defaults are skipped, so a scale of (1, 2) only calls
        // setScaleY(2).
        if (s->x() != 1.0f) node->setScaleX(s->x());
        if (s->y() != 1.0f) node->setScaleY(s->y());
    }
    if (const CsbVec2* r = o->rotationSkew()) {
        if (r->x() != 0.0f) node->setRotationSkewX(r->x());
        if (r->y() != 0.0f) node->setRotationSkewY(r->y());
    }
    if (const CsbVec2* a = o->anchorPoint()) {
        // The anchor is set as a whole when either axis differs from the centre, so (0.5, 0) sets
        // both axes.
        if (a->x() != 0.5f || a->y() != 0.5f) node->setAnchorPoint(tessel::Vec2(a->x(), a->y()));
    }
    if (o->zOrder() != 0) node->setLocalZOrder(o->zOrder());
    // Visibility is only ever turned off here, never back on.
    if (!o->visible()) node->setVisible(false);
    if (const CsbSize* size = o->size()) node->setContentSize(tessel::Size(size->width(), size->height()));
    if (o->alpha() != 255) node->setOpacity(o->alpha());
    if (const CsbColor* c = o->color()) node->setColor(tessel::ColorRGB(c->r(), c->g(), c->b()));
    // The tag is set unconditionally, so a tag of 0 overwrites any earlier tag.
    node->setTag(o->tag());

    // Each apply attaches a new extension record as the node's user object; an absent custom
    // property becomes an empty string.
    if (ObjectExtensionData* data = ObjectExtensionData::create()) {
        data->setCustomProperty(o->customProperty() ? o->customProperty()->str() : std::string());
        data->setActionTag(o->actionTag());
        node->setUserObject(data);
    }

    // Children then inherit this node's colour and opacity.
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    applyLayoutComponent(node, o);
}

void NodeReader::applyLayoutComponent(tessel::Node* node, const CsbCommonOptions* options) {
    applyLayoutComponentOptions(node, options);
}

tessel::Node* NodeReader::createNodeFromOptions(const flatbuffers::Table* options) {
    tessel::Node* node = tessel::Node::create();
    if (node) applyOptions(node, options);
    return node;
}

bool NodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbCommonOptions>(options)->Verify(verifier);
}

SingleNodeReader* SingleNodeReader::getInstance() { return sharedReader<SingleNodeReader>(); }
tessel::Ref* SingleNodeReader::createInstance() { return getInstance(); }

flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::createOptionsFromXml(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // The common table is written first because a flatbuffers table can only reference objects
    // finished before the table starts.
    auto common = NodeReader::getInstance()->createOptionsFromXml(objectData, builder);
    return tableOffset(CreateCsbSingleNodeOptions(*builder, flatbuffers::Offset<CsbCommonOptions>(common.o)));
}

void SingleNodeReader::applyOptions(tessel::Node* node, const flatbuffers::Table* options) {
    const auto* o = asTable<CsbSingleNodeOptions>(options);
    if (!o) return;
    // Unwraps the nested common table and leaves the rest, a null node included, to the shared
    // NodeReader.
    NodeReader::getInstance()->applyOptions(node, untyped(o->nodeOptions()));
}

tessel::Node* SingleNodeReader::createNodeFromOptions(const flatbuffers::Table* options) {
    tessel::Node* node = tessel::Node::create();
    if (node) applyOptions(node, options);
    return node;
}

bool SingleNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return asTable<CsbSingleNodeOptions>(options)->Verify(verifier);
}

}  // namespace studio
