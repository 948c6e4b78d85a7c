// The anti-aliased Euclidean distance transform (edtaa3): the distance of
// every pixel to the outline of a coverage image, with the outline's
// position inside edge pixels estimated from their coverage and the local
// gradient, propagated over the eight neighbours until nothing improves.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tessel/content/font_free_type.h"

namespace tessel {

namespace {

// The weight of the horizontal and vertical neighbours in the gradient filter, against 1 for the
// diagonals.
constexpr double kSqrt2 = 1.4142136;
// Starting distance for pixels with no coverage, so that any real candidate beats it.
constexpr double kFar = 1000000.0;
// A candidate must beat the stored distance by more than this to count, which keeps rounding noise
// from prolonging the loop.
constexpr double kEpsilon = 1e-3;

struct Grid {
    int width = 0;
    int height = 0;
};

// Estimates the outline direction at each partly covered pixel with a 3x3 filter, normalised to
// unit length and pointing towards higher coverage. Empty, full and border pixels keep a zero
// gradient.
void computeGradient(const std::vector<double>& image, Grid g, std::vector<double>& gx, std::vector<double>& gy) {
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    const int w = g.width;
    for (int i = 1; i < g.height - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (image[k] > 0.0 && image[k] < 1.0) {
                double x = -image[k - w - 1] - kSqrt2 * image[k - 1] - image[k + w - 1] + image[k - w + 1] +
                           kSqrt2 * image[k + 1] + image[k + w + 1];
                double y = -image[k - w - 1] - kSqrt2 * image[k - w] - image[k - w + 1] + image[k + w - 1] +
                           kSqrt2 * image[k + w] + image[k + w + 1];
                const double length = x * x + y * y;
                if (length > 0.0) {
                    const double root = std::sqrt(length);
                    x /= root;
                    y /= root;
                }
                gx[k] = x;
                gy[k] = y;
            }
        }
    }
}

// Distance from the centre of an edge pixel of coverage a to the outline,
// along the gradient (gx, gy).
double edgeDistance(double gx, double gy, double a) {
    // When either component is zero, the outline is taken as axis-aligned and the distance is
    // linear in coverage: a = 0.25 gives 0.25.
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    // Folds the direction so that gx >= gy >= 0, since the distance is symmetric under these
    // reflections.
    if (gx < gy) std::swap(gx, gy);
    // Below a1, and above 1 - a1, the outline cuts off a corner triangle of the pixel; between
    // them it crosses the whole pixel. For a diagonal gradient a1 is 0.5, and coverage 0.25 gives
    // 0.7071 - 0.5 = 0.2071.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// One distance pass. For each pixel, distX and distY give the offset from its current closest edge
// pixel to it, and dist, which is the caller's output vector, holds that distance.
struct Transform {
    const std::vector<double>& image;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    Grid g;
    std::vector<int> distX;
    std::vector<int> distY;
    std::vector<double>& dist;
    bool changed = false;

    // The distance of pixel (xi, yi) away from candidate c's closest edge pixel.
    double distanceVia(int c, int xc, int yc, int xi, int yi) const {
        // The stored offset is the pixel's position minus its edge pixel's position, so
        // subtracting it from c gives that edge pixel's index.
        const int closest = c - xc - yc * g.width;
        if (closest < 0 || closest >= static_cast<int>(image.size())) return kFar;
        const double a = std::clamp(image[closest], 0.0, 1.0);
        // A source pixel with zero coverage is not an edge and never wins.
        if (a == 0.0) return kFar;
        const double di = std::sqrt(static_cast<double>(xi) * xi + static_cast<double>(yi) * yi);
        // At zero offset the pixel is its own edge pixel and its gradient is used; otherwise the
        // offset itself serves as the direction to the outline.
        const double df = di == 0.0 ? edgeDistance(gx[closest], gy[closest], a) : edgeDistance(xi, yi, a);
        return di + df;
    }

    // Tries the neighbour at (dx, dy) from pixel (x, y).
    void tryNeighbour(int x, int y, int dx, int dy) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height) return;
        const int i = y * g.width + x;
        const int c = ny * g.width + nx;
        const int cx = distX[c];
        const int cy = distY[c];
        const int newX = cx - dx;
        const int newY = cy - dy;
        const double candidate = distanceVia(c, cx, cy, newX, newY);
        if (candidate < dist[i] - kEpsilon) {
            distX[i] = newX;
            distY[i] = newY;
            dist[i] = candidate;
            changed = true;
        }
    }

    void run() {
        const int w = g.width;
        const int h = g.height;
        const int n = w * h;
        for (int i = 0; i < n; ++i) {
            distX[i] = distY[i] = 0;
            // Empty pixels start far away, edge pixels start at their estimated distance inside
            // the pixel, and full pixels start at zero.
            if (image[i] <= 0.0) {
                dist[i] = kFar;
            } else if (image[i] < 1.0) {
                dist[i] = edgeDistance(gx[i], gy[i], image[i]);
            } else {
                dist[i] = 0.0;
            }
        }
        // Each round sweeps down and then up, taking only neighbours already visited in that
        // direction; rounds repeat until one changes nothing.
        do {
            changed = false;
            // Downwards: from above and the left, then from the right.
            for (int y = 1; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Pixels at zero or below lie on or inside the shape and need no search.
                    if (dist[y * w + x] <= 0.0) continue;
                    tryNeighbour(x, y, -1, 0);
                    tryNeighbour(x, y, -1, -1);
                    tryNeighbour(x, y, 0, -1);
                    tryNeighbour(x, y, 1, -1);
                }
                for (int x = w - 2; x >= 0; --x) {
                    if (dist[y * w + x] <= 0.0) continue;
                    tryNeighbour(x, y, 1, 0);
                }
            }
            // Upwards: from the right and below, then from the left.
            for (int y = h - 2; y >= 0; --y) {
                for (int x = w - 1; x >= 0; --x) {
                    if (dist[y * w + x] <= 0.0) continue;
                    tryNeighbour(x, y, 1, 0);
                    tryNeighbour(x, y, 1, 1);
                    tryNeighbour(x, y, 0, 1);
                    tryNeighbour(x, y, -1, 1);
                }
                for (int x = 1; x < w; ++x) {
                    if (dist[y * w + x] <= 0.0) continue;
                    tryNeighbour(x, y, -1, 0);
                }
            }
        } while (changed);
    }
};

// The gradient is computed once per pass. Negative results, which come from edge pixels past the
// outline, are clamped to zero.
void distances(const std::vector<double>& image, Grid g, std::vector<double>& out) {
    const size_t n = image.size();
    std::vector<double> gx(n);
    std::vector<double> gy(n);
    computeGradient(image, g, gx, gy);
    out.assign(n, 0.0);
    Transform transform{image, gx, gy, g, std::vector<int>(n), std::vector<int>(n), out};
    transform.run();
    for (double& d : out) d = std::max(d, 0.0);
}

}  // namespace

// The field measures (width + 2 * spread) by (height + 2 * spread); null input or a non-positive
// size gives an empty vector.
std::vector<unsigned char> makeDistanceField(const unsigned char* image, long width, long height) {
    const int spread = FontFreeType::kDistanceFieldSpread;
    if (!image || width <= 0 || height <= 0) return {};
    const Grid g{static_cast<int>(width) + 2 * spread, static_cast<int>(height) + 2 * spread};
    const size_t n = static_cast<size_t>(g.width) * static_cast<size_t>(g.height);
    std::vector<double> data(n, 0.0);
    // The letter sits in the top rows, three columns in from the left.
    for (long j = 0; j < height; ++j) {
        for (long i = 0; i < width; ++i) {
            data[static_cast<size_t>(j * g.width + i + spread)] = image[j * width + i] / 255.0;
        }
    }
    std::vector<double> outside;
    distances(data, g, outside);
    // Inverting the coverage makes the second pass measure distances for pixels inside the letter.
    for (double& v : data) v = 1.0 - v;
    std::vector<double> inside;
    distances(data, g, inside);

    std::vector<unsigned char> field(n);
    for (size_t i = 0; i < n; ++i) {
        // Outside minus inside is a signed distance. The outline maps to 128 and each pixel
        // outward lowers the value by 16, so 2 pixels outside gives 96 and 8 or more outside gives
        // 0.
        const double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        field[i] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
    return field;
}

}  // namespace tessel
