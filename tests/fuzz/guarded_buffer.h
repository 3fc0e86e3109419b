// An output buffer of a given capacity with guard units behind it, every unit filled with
// a value the case's sources do not hold: a write at or past the capacity shows as a
// changed guard, whatever was written, and so does any write into a buffer of capacity 0.
#pragma once
#include <stddef.h>

#include <initializer_list>
#include <string>
#include <vector>

template <typename Unit>
class GuardedBuffer {
 public:
  typedef std::basic_string<Unit> Text;
  enum { GuardUnits = 16 };

  GuardedBuffer(size_t capacity, std::initializer_list<const Text*> sources)
      : capacity_(capacity), fill_(UnusedUnit(sources)), units_(capacity + GuardUnits, fill_) {}

  Unit* out() { return units_.data(); }
  size_t capacity() const { return capacity_; }

  bool GuardsIntact() const {
    for (size_t i = capacity_; i < units_.size(); ++i)
      if (units_[i] != fill_) return false;
    return true;
  }
  bool Untouched() const {
    for (Unit u : units_)
      if (u != fill_) return false;
    return true;
  }
  // A terminator within the capacity.
  bool Terminated() const {
    for (size_t i = 0; i < capacity_; ++i)
      if (units_[i] == 0) return true;
    return false;
  }
  // What the buffer holds up to its first terminator within the capacity.
  Text text() const {
    size_t n = 0;
    while (n < capacity_ && units_[n] != 0) ++n;
    return Text(units_.data(), n);
  }

 private:
  static Unit UnusedUnit(std::initializer_list<const Text*> sources) {
    // Bytes and units alike: a sample of values, the first one that no source holds.
    for (unsigned candidate = 0xA5; candidate != 0xA4; candidate = (candidate + 1) & 0xFF) {
      if (candidate == 0) continue;
      bool used = false;
      for (const Text* source : sources)
        if (source && source->find(static_cast<Unit>(candidate)) != Text::npos) used = true;
      if (!used) return static_cast<Unit>(candidate);
    }
    return static_cast<Unit>(0xA4);
  }

  size_t capacity_;
  Unit fill_;
  std::vector<Unit> units_;
};
