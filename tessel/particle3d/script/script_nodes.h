#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/particle3d/script/script_file_name.h"

namespace tessel {

enum class PSAbstractNodeType : uint32_t { Atom = 1, Object = 2, Property = 3 };

class PSAbstractNode;
using PSAbstractNodeList = std::vector<std::unique_ptr<PSAbstractNode>>;

// A node of a compiled script: an object with its body, a property with its
// values, or an atom. Translators read these.
class PSAbstractNode {
public:
    explicit PSAbstractNode(PSAbstractNodeType nodeType) : type(nodeType) {}
    virtual ~PSAbstractNode() = default;
    PSAbstractNode(const PSAbstractNode&) = delete;
    PSAbstractNode& operator=(const PSAbstractNode&) = delete;

    // A deep copy with new nodes throughout; the copy keeps this node's parent.
    virtual std::unique_ptr<PSAbstractNode> clone() const = 0;
    // The node's main text: an atom's value, a property's name, an object's class.
    virtual const std::string& getValue() const = 0;

    PSScriptFileName file;
    uint32_t line = 0;
    PSAbstractNodeType type;
    PSAbstractNode* parent = nullptr;  // the enclosing object or property
    // Set by a translator on an object node to the runtime object it built
    // (system, technique, emitter, material ...); children attach to it.
    void* context = nullptr;

protected:
    void copyBaseInto(PSAbstractNode& copy) const;
};

class PSAtomAbstractNode : public PSAbstractNode {
public:
    PSAtomAbstractNode() : PSAbstractNode(PSAbstractNodeType::Atom) {}
    std::unique_ptr<PSAbstractNode> clone() const override;
    const std::string& getValue() const override { return value; }

    std::string value;
};

class PSPropertyAbstractNode : public PSAbstractNode {
public:
    PSPropertyAbstractNode() : PSAbstractNode(PSAbstractNodeType::Property) {}
    std::unique_ptr<PSAbstractNode> clone() const override;
    const std::string& getValue() const override { return name; }

    std::string name;           // the statement's first word
    PSAbstractNodeList values;  // usually atoms
};

class PSObjectAbstractNode : public PSAbstractNode {
public:
    PSObjectAbstractNode() : PSAbstractNode(PSAbstractNodeType::Object) {}
    std::unique_ptr<PSAbstractNode> clone() const override;
    const std::string& getValue() const override { return className; }

    std::string name;             // may be empty
    std::string className;        // "system", "technique", "emitter" ...
    PSAbstractNodeList values;    // atoms of the header after the name
    PSAbstractNodeList children;  // the body
    bool abstract = false;
};

}  // namespace tessel
