/*
 * Parses XML with tinyxml2 into a whole document, then walks it with an XMLVisitor. The visitor
 * turns element entries, element exits and text nodes into SAXDelegator calls, passing the parser
 * itself as context. The attribute vector is rebuilt for every element, so the array given to
 * startElement lives only for that call.
 */
#include "tessel/core/sax_parser.h"

#include <cstring>
#include <tinyxml2.h>
#include <vector>

#include "tessel/core/file_utils.h"

namespace tessel {

namespace {

// Walks a parsed document depth first and forwards what it meets.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override {
        _attributes.clear();
        for (const tinyxml2::XMLAttribute* a = firstAttribute; a; a = a->Next()) {
            _attributes.push_back(a->Name());
            _attributes.push_back(a->Value());
        }
        // The trailing null marks the end of the name/value pairs.
        _attributes.push_back(nullptr);
        // The delegator is read at each call, so with none set the walk still runs but forwards
        // nothing.
        if (SAXDelegator* d = _parser->getDelegator()) d->startElement(_parser, element.Value(), _attributes.data());
        // Returning true makes tinyxml2 go on into this element's children.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (SAXDelegator* d = _parser->getDelegator()) d->endElement(_parser, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override {
        const char* s = text.Value();
        // Text node values are null-terminated, so strlen gives the byte length.
        if (SAXDelegator* d = _parser->getDelegator()) d->handleText(_parser, s, static_cast<int>(std::strlen(s)));
        return true;
    }

private:
    SAXParser* _parser;
    std::vector<const char*> _attributes;  // reused from element to element
};

}  // namespace

bool SAXParser::init(const char*) { return true; }

void SAXParser::setDelegator(SAXDelegator* delegator) { _delegator = delegator; }

bool SAXParser::parse(const char* xmlData, size_t dataLength) {
    // The first argument turns on entity processing, and whitespace-only text is preserved, so
    // handleText also receives it.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (xmlData) doc.Parse(xmlData, dataLength);  // errors are not reported: see the header
    XmlSaxHander handler(this);
    return doc.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename) {
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) return false;
    const Data data = fileUtils->getDataFromFile(filename);
    if (data.isNull()) return false;
    // The local Data keeps the bytes alive for the whole synchronous parse.
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

}  // namespace tessel
