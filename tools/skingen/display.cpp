// The two display pictures, 320 x 200: a grey background lit from the top
// centre, with the logo plate in the middle. The bright one is shown while a
// track plays; the dimmed one, on a background that falls off strongly to
// the sides and the bottom, while stopped or paused.
#include "skingen.h"

#include <algorithm>
#include <cmath>

namespace skingen {

namespace {

// Background level at the top, middle and bottom rows as a function of the
// squared distance from the centre column (0 in the middle, 1 at the sides).
struct Profile {
    double topCentre, topSide, midCentre, midSide, bottomCentre, bottomSide;
};

constexpr Profile kBright{241, 146, 236, 134, 225, 122};
constexpr Profile kDimmed{230, 107, 146, 34, 84, 28};

double level(const Profile &p, double u2, double t)
{
    const double top = p.topCentre + (p.topSide - p.topCentre) * u2;
    const double mid = p.midCentre + (p.midSide - p.midCentre) * u2;
    const double bottom = p.bottomCentre + (p.bottomSide - p.bottomCentre) * u2;
    // Quadratic through the three rows: smooth, with no visible band.
    return top * (2 * t * t - 3 * t + 1) + mid * (4 * t - 4 * t * t) + bottom * (2 * t * t - t);
}

} // namespace

QImage displayPicture(bool bright)
{
    const Profile &profile = bright ? kBright : kDimmed;
    QImage picture(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double u = (x - 159.5) / 159.5, t = y / 199.0;
            const int v = int(std::lround(std::clamp(level(profile, u * u, t), 0.0, 255.0)));
            // A touch of blue keeps the grey from looking brownish on screen.
            picture.setPixel(x, y, qRgb(v, v, std::min(255, v + 2)));
        }
    drawLogoPlate(picture);
    return picture;
}

} // namespace skingen
