/*
 * Checks the region arithmetic through areas, point tests and equality. Each table row runs the
 * three operations on fresh copies of the same rectangle.
 */
#include "Region.h"

#include <gtest/gtest.h>

namespace {

// Sums the pieces one by one, so pieces that overlapped would count twice and give too large an
// area.
int Area(const Region& r) {
  int area = 0;
  for (const RECT& x : r.Rects()) area += (x.right - x.left) * (x.bottom - x.top);
  return area;
}

TEST(RegionTest, OperationsKeepPiecesDisjoint) {
  // For "overlap" the shared square is 5 x 5: 100 + 100 - 25 = 175 added, 100 - 25 = 75 left.
  struct Case {
    const char* name;
    RECT a, b;
    int added, subtracted, intersected;
  } cases[] = {
      {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, 175, 75, 25},
      {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}, 200, 100, 0},
      {"inside", {0, 0, 10, 10}, {2, 2, 4, 4}, 100, 96, 4},
      {"empty", {0, 0, 10, 10}, {5, 5, 5, 9}, 100, 100, 0},
  };
  for (const Case& c : cases) {
    Region added(c.a), subtracted(c.a), intersected(c.a);
    added.Add(c.b);
    subtracted.Subtract(c.b);
    intersected.Intersect(c.b);
    EXPECT_EQ(Area(added), c.added) << c.name;
    EXPECT_EQ(Area(subtracted), c.subtracted) << c.name;
    EXPECT_EQ(Area(intersected), c.intersected) << c.name;
    // The corner test applies only when `b` has an area.
    EXPECT_FALSE(subtracted.Contains(c.b.left, c.b.top) && c.b.right > c.b.left && c.b.bottom > c.b.top) << c.name;
  }
}

TEST(RegionTest, BoundsOffsetAndEquality) {
  Region r(RECT{0, 0, 4, 4});
  r.Add(RECT{10, 10, 12, 12});
  RECT b = r.Bounds();
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.bottom, 12);
  r.Offset(-5, 3);
  EXPECT_TRUE(r.Contains(-5, 3));
  EXPECT_FALSE(r.Contains(0, 0));
  // The moved region again, with its first square built from two halves: equality must not depend
  // on how the area was cut.
  Region split(RECT{-5, 3, -3, 7});
  split.Add(RECT{-3, 3, -1, 7});
  split.Add(RECT{5, 13, 7, 15});
  EXPECT_TRUE(split == r);
}

}  // namespace
