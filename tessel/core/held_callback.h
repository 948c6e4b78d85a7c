#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace tessel {

template <typename Signature>
class HeldCallback;

// A stored callback (a listener, an event handler). Each call holds the
// callable it started with, so that the callback may replace or clear
// itself, or let go of its owner, and still read what it captured. A call
// takes no allocation (frame events can come every frame): only setting a
// callback does. Copies copy the callable, as copies of the function do.
template <typename R, typename... Args>
class HeldCallback<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    HeldCallback() = default;
    HeldCallback(const HeldCallback& other) : _held(copyOf(other._held)) {}
    HeldCallback& operator=(const HeldCallback& other) {
        if (this != &other) _held = copyOf(other._held);
        return *this;
    }
    // An empty function clears the callback.
    HeldCallback& operator=(const Function& function) {
        _held = function ? std::make_shared<const Function>(function) : nullptr;
        return *this;
    }

    explicit operator bool() const { return _held != nullptr; }

    R operator()(Args... args) const {
        const std::shared_ptr<const Function> held = _held;
        return (*held)(std::forward<Args>(args)...);
    }

private:
    static std::shared_ptr<const Function> copyOf(const std::shared_ptr<const Function>& held) {
        return held ? std::make_shared<const Function>(*held) : nullptr;
    }

    std::shared_ptr<const Function> _held;
};

}  // namespace tessel
