# The yardstick of bench/compare_r.sh: R doing the analyses of the TAVRIN
# procedures (analyses.R) on the same data sets. R is only a measure of speed
# here: its numbers are not TAVRIN's reference.
#
#   Rscript compare_r.R per-call DIR   median seconds per call of each analysis
#   Rscript compare_r.R session DIR    every analysis once, results to DIR/R_SESSION.txt

# The analyses and per_call(), from the folder of this script.
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "analyses.R"))
source(file.path(dirname(script), "per_call.R"))

# Each procedure of TAVRIN: its data set and what R does for it.
analyses <- list(
  NORMAL = list("NORMAL", normal_tests),
  DIP = list("DIP", function(d) dip(d$X)),
  LOWESS = list("LOWESS", function(d) lowess(d$X, d$Y, f = 0.5, iter = 2)),
  ISOTONE = list("ISOTONE", function(d) isoreg(d$X, d$Y)),
  `2PHASE` = list("TWOPHASE", function(d) two_phase(d$X, d$Y)),
  STRUCTURE = list("METHODS", function(d) structural(d$OLD, d$NEW)),
  COMPARE = list("METHODS", function(d) compare_methods(d$NEW, d$OLD)),
  PEARSON = list("PEARSON", pearson_tests),
  PAIRED = list("PAIRED", function(d) paired_tests(d$X, d$Y)),
  REGRESS = list("REGRESS", function(d) regress_tests(d$POST, d$PRE)),
  JN = list("JN", function(d) johnson_neyman(d$SCORE, d$HOURS, d$METHOD)),
  ACE_1 = list("ACE1", function(d) ace_fit(d$X1, d$Y)),
  ACE_10 = list("ACE10", function(d) ace_fit(as.matrix(d[-1]), d$Y))
)

read_data <- function(dir, name) read.csv(file.path(dir, paste0(name, ".csv")))

args <- commandArgs(trailingOnly = TRUE)
dir <- args[2]
if (args[1] == "per-call") {
  for (name in names(analyses)) {
    a <- analyses[[name]]
    d <- read_data(dir, a[[1]])
    cat(name, format(per_call(function() a[[2]](d)), digits = 6), "\n")
  }
} else {
  sink(file.path(dir, "R_SESSION.txt"))
  for (name in names(analyses)) {
    a <- analyses[[name]]
    cat("==", name, "\n")
    print(a[[2]](read_data(dir, a[[1]])))
  }
  sink()
}
