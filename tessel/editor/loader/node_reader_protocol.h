#pragma once

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace tessel {
class Node;
}

namespace studio {

// What every reader of a binary scene file offers: conversion of an editor
// XML node description into the class's options table, and building or
// updating a node from such a table. A reader also checks that a table read
// from a file has the shape of its class before anything reads it.
class NodeReaderProtocol {
public:
    virtual ~NodeReaderProtocol() = default;

    // Appends the class's options table for one XML node element.
    virtual flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* objectData,
                                                                         flatbuffers::FlatBufferBuilder* builder) = 0;
    virtual void applyOptions(tessel::Node* node, const flatbuffers::Table* options) = 0;
    // The node (autoreleased) or null.
    virtual tessel::Node* createNodeFromOptions(const flatbuffers::Table* options) = 0;
    // True when `options`, inside the buffer the verifier covers, is a
    // well-formed table of this reader's class.
    virtual bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) = 0;
};

// Declares the operations of a reader class that implements the protocol.
#define STUDIO_NODE_READER_OPERATIONS(Reader)                                                                  \
    static Reader* getInstance();                                                                              \
    static tessel::Ref* createInstance();                                                                      \
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* objectData,       \
                                                                 flatbuffers::FlatBufferBuilder* builder)      \
        override;                                                                                              \
    void applyOptions(tessel::Node* node, const flatbuffers::Table* options) override;                         \
    tessel::Node* createNodeFromOptions(const flatbuffers::Table* options) override;                           \
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

}  // namespace studio
