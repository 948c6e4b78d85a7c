#pragma once

#include "tessel/core/ref.h"
#include "tessel/editor/loader/node_reader_protocol.h"

namespace studio {

struct CsbCommonOptions;

// Reads plain nodes ("Node") and owns the rule for the properties every node
// shares; the other readers call it for the common part of their tables.
class NodeReader : public tessel::Ref, public NodeReaderProtocol {
public:
    static NodeReader* getInstance();
    static tessel::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    // Name, position, scale, skew, anchor, z order, visibility, size, opacity,
    // colour, tag, the extension record, cascading and the layout component.
    void applyOptions(tessel::Node* node, const flatbuffers::Table* options) override;
    tessel::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    void applyLayoutComponent(tessel::Node* node, const CsbCommonOptions* options);
};

// Reads "SingleNode": a plain node whose table wraps the common options.
class SingleNodeReader : public tessel::Ref, public NodeReaderProtocol {
public:
    static SingleNodeReader* getInstance();
    static tessel::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void applyOptions(tessel::Node* node, const flatbuffers::Table* options) override;
    tessel::Node* createNodeFromOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
