// The table behind every kind of handle of the platform layer (windows,
// GDI objects, memory blocks, menus, ...). Used by the layer only.
//
// Values run from 1 to 65535. A freed value goes to the back of the free
// list, so it is not handed out again until every other free value has
// been used (fresh values come first, then the oldest freed ones): a stale handle kept by the system then names nothing for as
// long as possible, and a call with it fails harmlessly.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace platform {

template <typename Object>
class HandleTable {
 public:
  // Takes ownership of `object`; returns its value, or 0 when all 65535
  // values are in use.
  std::uint16_t Add(std::unique_ptr<Object> object) {
    std::uint16_t value;
    if (slots_.size() < kMaxValue) {
      slots_.push_back(nullptr);
      value = static_cast<std::uint16_t>(slots_.size());
    } else if (!free_.empty()) {
      value = free_.front();
      free_.pop_front();
    } else {
      return 0;
    }
    slots_[value - 1] = std::move(object);
    return value;
  }

  // The object behind `value`, or null for 0, a freed or an unknown value.
  Object* Find(std::uint16_t value) const {
    if (value == 0 || value > slots_.size()) return nullptr;
    return slots_[value - 1].get();
  }

  // Destroys the object behind `value`; returns false when there is none.
  bool Remove(std::uint16_t value) {
    if (!Find(value)) return false;
    std::unique_ptr<Object> gone = std::move(slots_[value - 1]);
    free_.push_back(value);
    return true;
  }

  // Takes the object out without destroying it.
  std::unique_ptr<Object> Release(std::uint16_t value) {
    if (!Find(value)) return nullptr;
    free_.push_back(value);
    return std::move(slots_[value - 1]);
  }

  template <typename F>
  void ForEach(F&& f) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i]) f(static_cast<std::uint16_t>(i + 1), *slots_[i]);
  }

  std::size_t Count() const { return slots_.size() - free_.size(); }

  void Clear() {
    slots_.clear();
    free_.clear();
  }

 private:
  static constexpr std::size_t kMaxValue = 65535;
  std::vector<std::unique_ptr<Object>> slots_;
  std::deque<std::uint16_t> free_;
};

}  // namespace platform
