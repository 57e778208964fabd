/*
 * Rectangle arithmetic on RECT values whose right and bottom edges lie outside the area. Null
 * pointers yield FALSE, except that IsRectEmpty counts null as empty. The combining functions
 * build on IsRectEmpty and SetRectEmpty: an empty result is stored as all zeros and reported as
 * FALSE.
 */
#include "Rect.h"

#include <algorithm>

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT target, const RECT* source) {
  if (!target || !source) return FALSE;
  *target = *source;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(LPRECT target, const RECT* a, const RECT* b) {
  if (!target || !a || !b) return FALSE;
  // Built in a local, so target may be the same rectangle as a or b. Disjoint inputs give crossed
  // edges, which the emptiness test catches.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(target);
    return FALSE;
  }
  *target = r;
  return TRUE;
}

BOOL UnionRect(LPRECT target, const RECT* a, const RECT* b) {
  if (!target || !a || !b) return FALSE;
  // An empty input is ignored rather than letting its coordinates stretch the result.
  if (IsRectEmpty(a)) *target = *b;
  else if (IsRectEmpty(b)) *target = *a;
  else
    *target = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                   std::max(a->bottom, b->bottom)};
  if (IsRectEmpty(target)) {
    SetRectEmpty(target);
    return FALSE;
  }
  return TRUE;
}

BOOL SubtractRect(LPRECT target, const RECT* a, const RECT* b) {
  if (!target || !a || !b) return FALSE;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    // A strip is cut only if the overlap spans a's full width or height, since the remainder must
    // be one rectangle. Taking {0,0,10,4} from {0,0,10,10} leaves {0,4,10,10}; a corner or a
    // middle band leaves a whole.
    if (i.left <= r.left && i.right >= r.right) {
      if (i.top <= r.top) r.top = std::max(r.top, i.bottom);
      else if (i.bottom >= r.bottom) r.bottom = std::min(r.bottom, i.top);
    } else if (i.top <= r.top && i.bottom >= r.bottom) {
      if (i.left <= r.left) r.left = std::max(r.left, i.right);
      else if (i.right >= r.right) r.right = std::min(r.right, i.left);
    }
  }
  *target = r;
  if (IsRectEmpty(&r)) {
    SetRectEmpty(target);
    return FALSE;
  }
  return TRUE;
}
