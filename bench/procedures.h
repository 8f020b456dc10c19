// Each procedure run as its command runs it after gathering the cases, with
// the default settings, on the cases of a benchmark's run. `monitor` is the
// MONITOR setting of the procedures that list the data with it.
#pragma once

#include "fixture.h"

namespace tavrin::bench {

void normal_procedure(Run& r);  // the ten variables of normal_data()
void dip_procedure(Run& r);
void lowess_procedure(Run& r, bool monitor);
void isotone_procedure(Run& r, bool monitor);  // weighted by the third variable
// The computations alone, without report or plot (DIP's of its one
// variable, REGRESS's with the derived variables).
void dip_computation(Run& r);
void regress_computation(Run& r);
void lowess_computation(Run& r);
void isotone_computation(Run& r);
void two_phase_procedure(Run& r, bool monitor);
void structure_procedure(Run& r);
void compare_procedure(Run& r, bool monitor);
void pearson_procedure(Run& r);  // four variables
void paired_procedure(Run& r);
// With the derived variables of the results file, as after SAVE.
void regress_procedure(Run& r);
void jn_procedure(Run& r);
// Transformation mode U from a command file (no questions), p predictors.
void ace_procedure(Run& r, int p);

}  // namespace tavrin::bench
