// Normal quantile: Odeh & Evans (1974), algorithm AS 70.
#include <cmath>

#include "numeric/probability.h"

namespace tavrin {

double normal_quantile(double p) {
    double r = p;
    if (r > 0.5) r = 1.0 - r;
    // The rational approximation holds for tails down to 1E-20; beyond that,
    // and at the median, the result is 0.
    if (r < 1E-20 || r == 0.5) return 0.0;
    const double t = std::sqrt(std::log(1.0 / (r * r)));
    const double z =
        t +
        ((((-4.53642210148E-5 * t - 0.0204231210245) * t - 0.342242088547) * t - 1.0) * t -
         0.322232431088) /
            ((((0.0038560700634 * t + 0.10353775285) * t + 0.531103462366) * t + 0.588581570495) *
                 t +
             0.099348462606);
    return p < 0.5 ? -z : z;
}

}  // namespace tavrin
