#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

/// Storage for the objects that a model creates one after the other while it reads its mesh:
/// the cells (in cell order) and the interfaces (in record order). They are cut from large
/// blocks in the order of creation, so that objects built in index order lie one after the other
/// with a constant stride and without heap bookkeeping between them; a loop in index order then
/// walks the memory forward, which the processor's prefetchers follow.
///
/// A piece is aligned to the alignment asked for and its size rounded up to it, so objects of
/// one class keep a fixed offset from the cache lines. A block goes back to the system once
/// every object cut from it has been released; the block being filled is then reused from its
/// start. Allocation and release take a mutex: they happen while a mesh is built or destroyed,
/// never in a flow step.
class BlockArena {
public:
  explicit BlockArena(std::size_t blockBytes) : blockBytes_(blockBytes) {}
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;
  ~BlockArena() {
    for (Block& b : blocks_) {
      ::operator delete (b.begin, std::align_val_t{kBlockAlignment});
    }
  }

  /// `bytes` of memory aligned to `alignment` (a power of two, at most a cache line).
  void* allocate(std::size_t bytes, std::size_t alignment) {
    const std::size_t size = roundUp(bytes, alignment);
    std::lock_guard<std::mutex> guard(mutex_);
    if (!blocks_.empty()) {
      // Blocks start on a cache line, so aligning the offset aligns the address.
      Block& b = blocks_.back();
      const std::size_t offset = roundUp(static_cast<std::size_t>(b.next - b.begin), alignment);
      if (offset + size <= static_cast<std::size_t>(b.end - b.begin)) {
        b.next = b.begin + offset + size;
        ++b.live;
        return b.begin + offset;
      }
    }
    const std::size_t capacity = std::max(blockBytes_, size);
    char* begin = static_cast<char*>(::operator new (capacity, std::align_val_t{kBlockAlignment}));
    blocks_.push_back(Block{begin, begin + capacity, begin + size, 1});
    return begin;
  }

  /// Gives back a piece obtained from allocate.
  void release(void* p) {
    std::lock_guard<std::mutex> guard(mutex_);
    const char* c = static_cast<const char*>(p);
    // The newest block is the likeliest: search backwards.
    for (std::size_t i = blocks_.size(); i-- > 0;) {
      Block& b = blocks_[i];
      if (c < b.begin || c >= b.end) {
        continue;
      }
      if (--b.live == 0) {
        if (i + 1 == blocks_.size()) {
          b.next = b.begin;
        } else {
          ::operator delete (b.begin, std::align_val_t{kBlockAlignment});
          blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      return;
    }
  }

private:
  static constexpr std::size_t kBlockAlignment = 64;

  struct Block {
    char* begin;
    char* end;
    char* next;
    std::size_t live;
  };

  static std::size_t roundUp(std::size_t n, std::size_t alignment) {
    return (n + alignment - 1) / alignment * alignment;
  }

  std::size_t blockBytes_;
  std::mutex mutex_;
  std::vector<Block> blocks_;
};
