// Upper tail of the F distribution through the incomplete beta ratio:
// P(F > f) = I_x(d2/2, d1/2) with x = d2/(d2 + d1·f) (Abramowitz & Stegun 1964,
// 26.6.2).
#include "numeric/probability.h"

namespace tavrin {

BetaStatus f_upper_tail(double f, double d1, double d2, double& result) {
    return incomplete_beta(d2 / (d2 + d1 * f), d2 / 2.0, d1 / 2.0, result);
}

}  // namespace tavrin
