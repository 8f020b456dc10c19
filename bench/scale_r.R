# R's side of bench/scale_r.sh: the data set of one size, and R doing the
# analysis of one TAVRIN procedure on it (analyses.R). R is only a measure
# of speed here: its numbers are not TAVRIN's reference.
#
#   Rscript scale_r.R data N DIR          DIR/DATA.csv of N cases, and each of
#                                         its columns as DIR/<NAME>.bin
#   Rscript scale_r.R time NAME DIR RUNS  median elapsed and CPU seconds of
#                                         RUNS analyses NAME on DIR's data

# The analyses and per_run(), from the folder of this script.
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "analyses.R"))
source(file.path(dirname(script), "per_call.R"))

# Every variable the commands of scale_r.sh name, with the same seed at
# every size: X uniform; Y a broken line in X (the bend at 40) with a wave in
# Z and noise; W positive whole weights; A and B two measurements of one
# quantity, each with its own error; G two groups whose lines of S on X
# cross at X = 70. Values of a few decimals, as measurements are recorded,
# so that the file stays short.
make_data <- function(n) {
  set.seed(33)
  x <- runif(n, 0, 100)
  z <- runif(n, 0.5, 3)
  y <- ifelse(x < 40, 0.5 * x, 20 - 0.2 * (x - 40)) + sin(2 * z) + rnorm(n, 0, 1.5)
  w <- sample.int(5, n, replace = TRUE)
  truth <- rnorm(n, 100, 15)
  a <- truth + rnorm(n, 0, 4)
  b <- 0.9 * truth + 12 + rnorm(n, 0, 4)
  g <- sample.int(2, n, replace = TRUE)
  s <- ifelse(g == 1, 10 + 0.19 * x, 17 + 0.09 * x) + rnorm(n, 0, 2)
  data.frame(X = sprintf("%.3f", x), Y = sprintf("%.3f", y), Z = sprintf("%.3f", z), W = w,
             A = sprintf("%.2f", a), B = sprintf("%.2f", b), G = g, S = sprintf("%.3f", s))
}

# What R does for each command of scale_r.sh, on the columns it names.
analyses <- list(
  NORMAL = list(c("A", "B"), normal_tests),
  DIP = list("S", function(d) dip.test(d$S)),
  LOWESS = list(c("Y", "X"), function(d) lowess(d$X, d$Y, f = 0.5, iter = 2)),
  ISOTONE = list(c("Y", "X"), function(d) isoreg(d$X, d$Y)),
  `2PHASE` = list(c("Y", "X"), function(d) two_phase(d$X, d$Y)),
  STRUCTURE = list(c("B", "A"), function(d) structural(d$A, d$B)),
  COMPARE = list(c("B", "A"), function(d) compare_methods(d$B, d$A)),
  PEARSON = list(c("A", "B", "X", "Y"), pearson_tests),
  PAIRED = list(c("A", "B"), function(d) paired_tests(d$A, d$B)),
  REGRESS = list(c("B", "A"), function(d) regress_tests(d$B, d$A)),
  JN = list(c("S", "X", "G"), function(d) johnson_neyman(d$S, d$X, d$G)),
  ACE_1 = list(c("Y", "X"), function(d) ace_fit(d$X, d$Y)),
  ACE_2 = list(c("Y", "X", "Z"), function(d) ace_fit(cbind(d$X, d$Z), d$Y))
)

args <- commandArgs(trailingOnly = TRUE)
if (args[1] == "data") {
  n <- as.integer(args[2])
  dir <- args[3]
  write.csv(make_data(n), file.path(dir, "DATA.csv"), row.names = FALSE, quote = FALSE)
  # R reads the numbers from the CSV file as TAVRIN's import does, once; each
  # timing reads only its own columns, as 64-bit reals.
  d <- read.csv(file.path(dir, "DATA.csv"))
  for (name in names(d)) writeBin(as.double(d[[name]]), file.path(dir, paste0(name, ".bin")))
} else {
  a <- analyses[[args[2]]]
  dir <- args[3]
  n <- file.size(file.path(dir, "X.bin")) / 8
  d <- lapply(setNames(nm = a[[1]]), function(name)
    readBin(file.path(dir, paste0(name, ".bin")), "double", n))
  d <- as.data.frame(d)
  cat(format(per_run(function() a[[2]](d), as.integer(args[4])), digits = 6), "\n")
}
