// A region as a list of disjoint rectangles (right and bottom exclusive), for clipping and update areas.
#pragma once

#include <vector>

#include "WinTypes.h"

class Region {
public:
  Region() = default;
  explicit Region(const RECT& rect) { Add(rect); }

  bool IsEmpty() const { return m_rects.empty(); }
  const std::vector<RECT>& Rects() const { return m_rects; }
  RECT Bounds() const;
  bool Contains(LONG x, LONG y) const;
  bool Intersects(const RECT& rect) const;

  void Clear() { m_rects.clear(); }
  void Add(const RECT& rect);
  void Add(const Region& other);
  void Subtract(const RECT& rect);
  void Subtract(const Region& other);
  void Intersect(const RECT& rect);
  void Intersect(const Region& other);
  void Offset(LONG dx, LONG dy);

  bool operator==(const Region& other) const;

private:
  std::vector<RECT> m_rects;
};
