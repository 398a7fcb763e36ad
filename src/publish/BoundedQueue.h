/*
 * A first-in-first-out queue of at most `capacity` items that counts what it throws away. For
 * example, with capacity 2, pushing a, b and c leaves b and c, and `dropped()` is 1. A capacity of
 * 0 keeps nothing and counts every push as dropped. `front` and `pop` need a non-empty queue.
 */
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

// Keeps the newest `capacity` items; the oldest go first when it is full.
template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

  void push(T item) {
    if (capacity_ == 0) {
      ++dropped_;
      return;
    }
    if (items_.size() == capacity_) {
      items_.pop_front();
      ++dropped_;
    }
    items_.push_back(std::move(item));
  }
  const T& front() const { return items_.front(); }
  T pop() {
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  std::size_t dropped() const { return dropped_; }

 private:
  std::size_t capacity_;
  std::size_t dropped_ = 0;
  std::deque<T> items_;
};
