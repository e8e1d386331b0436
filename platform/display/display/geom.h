// Points, rectangles and affine matrices of the display tree.
#pragma once

#include <algorithm>
#include <cmath>

namespace display {

struct Point {
    double x = 0, y = 0;
};

struct Rectangle {
    double x = 0, y = 0, width = 0, height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    // Zero or negative size is empty, so a zero-width line has no area and is ignored by united
    // and transformRect.
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(double px, double py) const {
        // Half-open: the right and bottom edges are outside, so {0,0,10,10} contains (9.9,5) but
        // not (10,5), and two touching rectangles never share a point.
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    // Union that ignores empty rectangles (an empty sprite adds nothing).
    Rectangle united(const Rectangle& o) const {
        if (o.isEmpty())
            return *this;
        if (isEmpty())
            return o;
        // Example: {0,0,10,10} with {5,5,10,10} gives l=0, t=0, r=15, b=15, i.e. {0,0,15,15}.
        double l = std::min(x, o.x), t = std::min(y, o.y);
        double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l, b - t};
    }
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    // this after m: first m, then this.
    Matrix operator*(const Matrix& m) const {
        // (A*B).apply(p) equals A.apply(B.apply(p)); the translation column is this matrix applied
        // to m's translation plus tx, ty.
        return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    double determinant() const { return a * d - b * c; }
    bool invertible() const {
        double det = determinant();
        // A zero, infinite or NaN determinant all count as singular.
        return det != 0 && std::isfinite(det);
    }
    Matrix inverted() const {
        double det = determinant();
        // A singular matrix yields the identity, indistinguishable from a real result; check
        // invertible() first.
        if (det == 0 || !std::isfinite(det))
            return {};
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // Example: scale 2 with tx=10 gives det 4, ia 0.5 and new tx -5, which maps 10 back to 0.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    void translate(double dx, double dy) {
        // Shifts the result after the linear part, i.e. in target space, not local space.
        tx += dx;
        ty += dy;
    }
    // Bounding box of a rectangle after this transform.
    Rectangle transformRect(const Rectangle& r) const {
        if (r.isEmpty())
            return {};
        // All four corners are needed because under rotation or skew any corner can be the extreme
        // one.
        Point p[4] = {apply(r.x, r.y), apply(r.right(), r.y), apply(r.x, r.bottom()),
                      apply(r.right(), r.bottom())};
        double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
        for (const auto& q : p) {
            l = std::min(l, q.x);
            t = std::min(t, q.y);
            rr = std::max(rr, q.x);
            bb = std::max(bb, q.y);
        }
        return {l, t, rr - l, bb - t};
    }
};

} // namespace display
