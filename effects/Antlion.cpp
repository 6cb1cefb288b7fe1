#include "effects/Antlion.h"

#include "effects/PixelParticle.h"
#include "image/ImageState.h"
#include "particles/Fixed.h"
#include "particles/Trig.h"

namespace {

// Multiplies the sine and cosine: a speed of just under 2 pixels a step.
constexpr std::int32_t SpeedFactor = 4;
// Added to the heading every step, clockwise.
constexpr std::int32_t Spin = 4;
// The turn toward the centre, always in full: the heading overshoots and
// swings about the target.
constexpr std::int32_t Steer = 12;

// The centre, remainder dropped; imageWidth and imageHeight are never negative.
std::int32_t CentreX() { return imageWidth >> 1; }
std::int32_t CentreY() { return imageHeight >> 1; }

} // namespace

void EmitAntlion()
{
    const TCanvas& canvas = workBitmap->Canvas();
    const std::int32_t cx = CentreX();
    const std::int32_t cy = CentreY();
    const std::int32_t turn = (effectParam - 1) * 16;
    for (std::int32_t y = 0; y < imageHeight; ++y) {
        for (std::int32_t x = 0; x < imageWidth; ++x) {
            const TColor c = canvas.Pixels(x, y);
            if (c == bgColor)
                continue;
            Particle* p = BirthAtPixel(x, y, c, MoveAntlion);
            if (p == nullptr)
                return;
            p->angle = WithIntPart(0, (AngleOf(cx - x, cy - y) + turn) & 0xFF);
        }
    }
}

void MoveAntlion(Particle& p)
{
    p.x = WrapAdd(p.x, p.vx);
    p.y = WrapAdd(p.y, p.vy);

    // The velocity comes from the heading before this step's turns and is
    // applied in the next step, so a particle stands still in its first.
    std::int32_t a = IntPart(p.angle) & 0xFF;
    p.vx = SpeedFactor * Cos256(a);
    p.vy = SpeedFactor * Sin256(a);

    a = (a + Spin) & 0xFF;

    const std::int32_t target = AngleOf(CentreX() - IntPart(p.x), CentreY() - IntPart(p.y));
    if (target != a) {
        // The shorter way round; half a turn away counts as anticlockwise.
        const std::int32_t d = (target - a) & 0xFF;
        a = (d < 128 ? a + Steer : a - Steer) & 0xFF;
    }
    p.angle = WithIntPart(p.angle, a);
    AgeParticle(p);
}
