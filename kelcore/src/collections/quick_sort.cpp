// QuickSort: pivot from the middle, a median of three or a median of three
// medians by size; elements equal to the pivot are gathered at both ends
// and swapped into the middle; small or already ordered ranges end by
// insertion.
#include "collections/quick_sort.h"

#include <stdint.h>

#include <algorithm>

namespace kelcore {

namespace {

const uint32 kInsertionBelow = 7;
const uint32 kNintherAbove = 40;

class Sorter {
 public:
  Sorter(void* base, uint32 size, SortCompare compare, void* context)
      : m_size(size), m_compare(compare), m_context(context) {
    const bool aligned = reinterpret_cast<uintptr_t>(base) % 4 == 0 && size % 4 == 0;
    m_swap = !aligned ? kBytes : size == 4 ? kWord : kWords;
  }

  void Sort(char* a, uint32 n) {
    for (;;) {
      if (n < kInsertionBelow) {
        Insertion(a, n);
        return;
      }
      char* pm = a + (n / 2) * m_size;
      if (n > kInsertionBelow) {
        char* pl = a;
        char* pn = a + (n - 1) * m_size;
        if (n > kNintherAbove) {
          const uint32 d = (n / 8) * m_size;
          pl = Median(pl, pl + d, pl + 2 * d);
          pm = Median(pm - d, pm, pm + d);
          pn = Median(pn - 2 * d, pn - d, pn);
        }
        pm = Median(pl, pm, pn);
      }
      Swap(a, pm);  // the pivot waits at the front

      char* pa = a + m_size;
      char* pb = pa;
      char* pc = a + (n - 1) * m_size;
      char* pd = pc;
      bool swapped = false;
      for (;;) {
        int r;
        while (pb <= pc && (r = Compare(pb, a)) <= 0) {
          if (r == 0) {
            swapped = true;
            Swap(pa, pb);
            pa += m_size;
          }
          pb += m_size;
        }
        while (pb <= pc && (r = Compare(pc, a)) >= 0) {
          if (r == 0) {
            swapped = true;
            Swap(pc, pd);
            pd -= m_size;
          }
          pc -= m_size;
        }
        if (pb > pc) break;
        Swap(pb, pc);
        swapped = true;
        pb += m_size;
        pc -= m_size;
      }
      if (!swapped) {
        Insertion(a, n);
        return;
      }

      // The equal runs at both ends move between the smaller and the larger.
      char* pn = a + n * m_size;
      size_t r = std::min<size_t>(pa - a, pb - pa);
      SwapRun(a, pb - r, r);
      r = std::min<size_t>(pd - pc, pn - pd - m_size);
      SwapRun(pb, pn - r, r);

      const uint32 left = uint32((pb - pa) / m_size);
      const uint32 right = uint32((pd - pc) / m_size);
      char* rightStart = pn - size_t(right) * m_size;
      // Recursion takes the smaller part; the loop goes on with the larger.
      if (left <= right) {
        if (left > 1) Sort(a, left);
        if (right <= 1) return;
        a = rightStart;
        n = right;
      } else {
        if (right > 1) Sort(rightStart, right);
        if (left <= 1) return;
        n = left;
      }
    }
  }

 private:
  enum SwapKind { kWords, kWord, kBytes };

  int Compare(const char* a, const char* b) { return m_compare(a, b, m_context); }

  char* Median(char* a, char* b, char* c) {
    if (Compare(a, b) < 0) {
      if (Compare(b, c) < 0) return b;
      return Compare(a, c) < 0 ? c : a;
    }
    if (Compare(b, c) > 0) return b;
    return Compare(a, c) < 0 ? a : c;
  }

  void Insertion(char* a, uint32 n) {
    char* end = a + size_t(n) * m_size;
    for (char* pm = a + m_size; pm < end; pm += m_size) {
      for (char* pl = pm; pl > a && Compare(pl - m_size, pl) > 0; pl -= m_size) Swap(pl, pl - m_size);
    }
  }

  void Swap(char* a, char* b) {
    if (a == b) return;
    if (m_swap == kWord) {
      std::swap(*reinterpret_cast<int32*>(a), *reinterpret_cast<int32*>(b));
    } else {
      SwapRun(a, b, m_size);
    }
  }

  // Swaps `bytes` bytes, four at a time when the elements allow it.
  void SwapRun(char* a, char* b, size_t bytes) {
    if (m_swap == kBytes) {
      for (size_t i = 0; i < bytes; ++i) std::swap(a[i], b[i]);
      return;
    }
    auto* x = reinterpret_cast<int32*>(a);
    auto* y = reinterpret_cast<int32*>(b);
    for (size_t i = 0; i < bytes / 4; ++i) std::swap(x[i], y[i]);
  }

  const uint32 m_size;
  const SortCompare m_compare;
  void* const m_context;
  SwapKind m_swap;
};

}  // namespace

void QuickSort(void* base, uint32 count, uint32 size, SortCompare compare, void* context) {
  if (!base || !compare || size == 0 || count < 2) return;
  Sorter(base, size, compare, context).Sort(static_cast<char*>(base), count);
}

}  // namespace kelcore
