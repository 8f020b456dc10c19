// Normal tail area: Hill (1973), algorithm AS 66.
#include <cmath>

#include "numeric/probability.h"

namespace tavrin {

double normal_tail(double x, bool upper) {
    bool up = upper;
    double z = x;
    // A negative x is reflected, since P(Z < -z) equals P(Z > z): the tail is flipped and z made
    // positive, so x = -8 with upper set becomes the lower tail at 8.
    if (z < 0.0) {
        up = !up;
        z = -z;
    }
    // q stays 0 outside Hill's limits, so the upper tail comes out exactly 0 and the lower tail
    // exactly 1.
    double q = 0.0;
    // Hill's limits: beyond 7 the lower tail is taken as 1, beyond 18.66 the
    // upper tail as 0.
    if (z <= 7.0 || (up && z <= 18.66)) {
        const double y = 0.5 * z * z;
        // Above 1.28, q is the upper tail from a continued fraction in z; at or below it, q is 0.5
        // minus a rational term in y = z²/2.
        if (z > 1.28) {
            q = 0.398942280385 * std::exp(-y) /
                (z - 3.8052E-8 +
                 1.00000615302 /
                     (z + 3.98064794E-4 +
                      1.98615381364 /
                          (z - 0.151679116635 +
                           5.29330324926 /
                               (z + 4.8385912808 -
                                15.1508972451 /
                                    (z + 0.742380924027 + 30.789933034 / (z + 3.99019417011))))));
        } else {
            q = 0.5 -
                z * (0.398942280444 - 0.399903438504 * y /
                                          (y + 5.75885480458 -
                                           29.8213557808 / (y + 2.62433121679 +
                                                            48.6959930692 / (y + 5.92885724438))));
        }
    }
    return up ? q : 1.0 - q;
}

}  // namespace tavrin
