#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessel/core/ref.h"

namespace tessel {

// An ordered list of engine objects that owns one reference per slot: an
// element is retained when it enters and released when it leaves, so the same
// object held twice holds two references.
//
// Iterators are those of the underlying std::vector; writing through them
// (as std::sort does) only permutes the pointers, which keeps the counts
// right. Assigning a new pointer through an iterator bypasses the counting:
// use replace() for that.
template <class T>
class Vector {
    static_assert(std::is_pointer<T>::value, "tessel::Vector holds pointers to Ref-derived objects");
    static_assert(std::is_convertible<T, const Ref*>::value,
                  "tessel::Vector holds pointers to Ref-derived objects");

public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(std::size_t capacity) { _data.reserve(capacity); }
    Vector(std::initializer_list<T> list) {
        _data.reserve(list.size());
        for (T object : list) pushBack(object);
    }
    ~Vector() { clear(); }

    Vector(const Vector& other) : _data(other._data) { retainAll(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // Retain the incoming before releasing the outgoing: they may share objects.
            std::vector<T> incoming(other._data);
            for (T object : incoming) object->retain();
            std::vector<T> outgoing;
            outgoing.swap(_data);
            _data = std::move(incoming);
            for (T object : outgoing) object->release();
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            std::vector<T> outgoing;
            outgoing.swap(_data);
            _data.swap(other._data);
            for (T object : outgoing) object->release();
        }
        return *this;
    }

    // Iteration.
    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // Capacity.
    void reserve(std::size_t n) { _data.reserve(n); }
    std::size_t capacity() const { return _data.capacity(); }
    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    std::size_t max_size() const { return _data.max_size(); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // Access (indices are the caller's responsibility, as with std::vector).
    T at(std::size_t index) const { return _data[index]; }
    T operator[](std::size_t index) const { return _data[index]; }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }
    const std::vector<T>& data() const { return _data; }

    // Index of the first occurrence, or -1 when absent.
    long getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<long>(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    bool equals(const Vector& other) const { return _data == other._data; }
    bool operator==(const Vector& other) const { return equals(other); }
    bool operator!=(const Vector& other) const { return !equals(other); }

    // Adding.
    void pushBack(T object) {
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other) {
        // Copy first: `other` may be this vector.
        std::vector<T> incoming(other._data);
        _data.reserve(_data.size() + incoming.size());
        for (T object : incoming) pushBack(object);
    }
    void insert(std::size_t index, T object) {
        _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(index), object);
        object->retain();
    }

    // Removing. Each removal takes the pointer out first and releases it
    // afterwards, so a destructor running inside release() sees this vector
    // already consistent.
    void popBack() {
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first occurrence (or every occurrence) of the object.
    void eraseObject(T object, bool removeAll = false) {
        if (removeAll) {
            auto it = std::remove(_data.begin(), _data.end(), object);
            auto removed = static_cast<std::size_t>(_data.end() - it);
            _data.erase(it, _data.end());
            for (std::size_t i = 0; i < removed; ++i) object->release();
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end()) erase(it);
        }
    }
    iterator erase(iterator position) {
        T object = *position;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    iterator erase(iterator first, iterator last) {
        std::vector<T> leaving(first, last);
        iterator next = _data.erase(first, last);
        for (T object : leaving) object->release();
        return next;
    }
    iterator erase(std::size_t index) {
        return erase(_data.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Releases every element front to back, then empties the vector. The
    // storage is kept for reuse.
    void clear() {
        if (_data.empty()) return;
        std::vector<T> leaving;
        leaving.swap(_data);
        for (T object : leaving) object->release();
        if (_data.empty()) {
            leaving.clear();
            _data.swap(leaving);
        }
    }

    // Rearranging.
    void swap(T a, T b) {
        long ia = getIndex(a);
        long ib = getIndex(b);
        if (ia >= 0 && ib >= 0) std::swap(_data[static_cast<std::size_t>(ia)], _data[static_cast<std::size_t>(ib)]);
    }
    void swap(std::size_t a, std::size_t b) { std::swap(_data[a], _data[b]); }
    void swap(Vector& other) noexcept { _data.swap(other._data); }
    void replace(std::size_t index, T object) {
        if (_data[index] == object) return;
        object->retain();
        T old = _data[index];
        _data[index] = object;
        old->release();
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

private:
    void retainAll() {
        for (T object : _data) object->retain();
    }

    std::vector<T> _data;
};

}  // namespace tessel
