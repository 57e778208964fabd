/*
 * Keeps an area as a list of half-open rectangles and does set arithmetic on it. Cut is the core:
 * Add passes a new rectangle through it against the stored ones and appends what is left, so the
 * list stays disjoint, while Subtract keeps what Cut leaves of the stored ones. The Intersect
 * methods build a fresh list and swap it in. An empty list is the empty region.
 */
#include "Region.h"

#include <algorithm>

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Pieces of r outside cut (at most four), appended to out.
void Cut(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
  RECT i = Intersection(r, cut);
  // Without this exit an inverted intersection would give pieces that reach outside r.
  if (Empty(i)) {
    out.push_back(r);
    return;
  }
  // The strips above and below take the full width and the side pieces only the height of i, so
  // none overlap. {0,0,10,10} cut by {3,3,6,6} gives {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and
  // {6,3,10,6}.
  if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
  if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
  if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
  if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
}

}  // namespace

RECT Region::Bounds() const {
  if (m_rects.empty()) return RECT{0, 0, 0, 0};
  // Starts from a real rectangle, as starting from zeros would pull the origin into the bounds.
  RECT b = m_rects.front();
  for (const RECT& r : m_rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool Region::Contains(LONG x, LONG y) const {
  for (const RECT& r : m_rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

bool Region::Intersects(const RECT& rect) const {
  for (const RECT& r : m_rects)
    if (!Empty(Intersection(r, rect))) return true;
  return false;
}

void Region::Add(const RECT& rect) {
  if (Empty(rect)) return;
  // Keep the pieces disjoint: add only what is not covered yet.
  std::vector<RECT> pieces{rect};
  for (const RECT& have : m_rects) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) Cut(p, have, next);
    pieces.swap(next);
    // Already covered in full, so the list stays as it is.
    if (pieces.empty()) return;
  }
  m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
}

void Region::Add(const Region& other) {
  for (const RECT& r : other.m_rects) Add(r);
}

void Region::Subtract(const RECT& rect) {
  if (Empty(rect)) return;
  std::vector<RECT> next;
  for (const RECT& r : m_rects) Cut(r, rect, next);
  m_rects.swap(next);
}

void Region::Subtract(const Region& other) {
  for (const RECT& r : other.m_rects) Subtract(r);
}

void Region::Intersect(const RECT& rect) {
  std::vector<RECT> next;
  for (const RECT& r : m_rects) {
    RECT i = Intersection(r, rect);
    if (!Empty(i)) next.push_back(i);
  }
  m_rects.swap(next);
}

void Region::Intersect(const Region& other) {
  std::vector<RECT> next;
  // Pairs within two disjoint lists overlap in disjoint rectangles, so no Cut is needed here.
  for (const RECT& a : m_rects)
    for (const RECT& b : other.m_rects) {
      RECT i = Intersection(a, b);
      if (!Empty(i)) next.push_back(i);
    }
  m_rects.swap(next);
}

void Region::Offset(LONG dx, LONG dy) {
  for (RECT& r : m_rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool Region::operator==(const Region& other) const {
  // The same area can be split into different rectangles, so the lists can't be compared directly;
  // the regions are equal when neither has anything left outside the other.
  Region a = *this;
  a.Subtract(other);
  Region b = other;
  b.Subtract(*this);
  return a.IsEmpty() && b.IsEmpty();
}
