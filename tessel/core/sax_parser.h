#pragma once

#include <string>

namespace tessel {

// Receives a parsed XML document as a stream of calls, in document order.
// Every string belongs to the parsed document and lives only for the call.
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    // `atts` alternates attribute names and values in document order and ends
    // with a null entry (an element without attributes gets only the null).
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // One text node (or CDATA section) with its length in bytes.
    virtual void handleText(void* ctx, const char* s, int len) = 0;
};

// Parses a whole document in memory and replays it to the delegator. The
// context pointer handed to the delegator is the parser itself.
class SAXParser {
public:
    SAXParser() = default;
    ~SAXParser() = default;

    // Documents are always read as UTF-8; the encoding name is ignored.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator);

    // Replays whatever part of the document could be parsed; malformed XML is
    // not reported, so the result is true.
    bool parse(const char* xmlData, size_t dataLength);
    // Reads the file through FileUtils (search paths apply); false without
    // any call when it cannot be read or is empty.
    bool parse(const std::string& filename);

    SAXDelegator* getDelegator() const { return _delegator; }

private:
    SAXDelegator* _delegator = nullptr;
};

}  // namespace tessel
