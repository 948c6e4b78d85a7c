#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

// A hash map from keys (strings throughout the engine) to engine objects that
// owns one reference per value: a value is retained when it is inserted and
// released when it is replaced, erased, or the map is cleared or destroyed.
// Iteration order is the hash map's and not meaningful.
template <class K, class V>
class Map {
    static_assert(std::is_pointer<V>::value, "tessel::Map values are pointers to Ref-derived objects");
    static_assert(std::is_convertible<V, const Ref*>::value,
                  "tessel::Map values are pointers to Ref-derived objects");

    using Storage = std::unordered_map<K, V>;

public:
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    Map() = default;
    explicit Map(std::size_t capacity) { _data.reserve(capacity); }
    ~Map() { clear(); }

    Map(const Map& other) : _data(other._data) {
        for (auto& entry : _data) entry.second->retain();
    }
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    Map& operator=(const Map& other) {
        if (this != &other) {
            Storage incoming(other._data);
            for (auto& entry : incoming) entry.second->retain();
            Storage outgoing;
            outgoing.swap(_data);
            _data.swap(incoming);
            for (auto& entry : outgoing) entry.second->release();
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            Storage outgoing;
            outgoing.swap(_data);
            _data.swap(other._data);
            for (auto& entry : outgoing) entry.second->release();
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cend() const { return _data.cend(); }

    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    void reserve(std::size_t n) { _data.reserve(n); }

    // The value under the key, or null.
    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) result.push_back(entry.first);
        return result;
    }
    // Keys under which the object is held.
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& entry : _data)
            if (entry.second == object) result.push_back(entry.first);
        return result;
    }

    // Stores the object under the key; an old value under that key is
    // released after the new one is retained (they may be the same object).
    void insert(const K& key, V object) {
        object->retain();
        auto it = _data.find(key);
        if (it == _data.end()) {
            _data.emplace(key, object);
            return;
        }
        V old = it->second;
        it->second = object;
        old->release();
    }

    // Each removal takes the entry out before releasing the value, so a
    // destructor running inside release() sees the map already consistent.
    iterator erase(const_iterator position) {
        V object = position->second;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    std::size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) return 0;
        erase(const_iterator(it));
        return 1;
    }
    void erase(const std::vector<K>& keys) {
        for (const K& key : keys) erase(key);
    }

    // Releases every value once, in iteration order, then empties the map.
    void clear() {
        if (_data.empty()) return;
        Storage leaving;
        leaving.swap(_data);
        for (auto& entry : leaving) entry.second->release();
    }

private:
    Storage _data;
};

}  // namespace tessel
