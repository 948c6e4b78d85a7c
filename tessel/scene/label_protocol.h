#pragma once

#include <string>

namespace tessel {

// The text of nodes that show one (labels, label atlases).
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& text) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace tessel
