# R's side of bench/ace_profile.sh: median seconds per call of ace on the
# first n cases of the ACE benchmark data sets, and of supsmu (the super
# smoother with its default spans and bass 0) on the response against the
# first predictor. R is a yardstick of speed only.
#
#   Rscript ace_profile.R DIR      (DIR holds ACE1.csv and ACE10.csv)
suppressPackageStartupMessages(library(acepack))

# Calls f until a second has passed, in batches of a millisecond or more;
# the median of the batches' times per call.
per_call <- function(f) {
  now <- function() as.numeric(Sys.time())
  f()
  k <- 1
  repeat {
    t0 <- now()
    for (j in seq_len(k)) f()
    if (now() - t0 >= 1e-3) break
    k <- k * 2
  }
  times <- numeric(0)
  start <- now()
  while (now() - start < 1) {
    t0 <- now()
    for (j in seq_len(k)) f()
    times <- c(times, (now() - t0) / k)
  }
  median(times)
}

dir <- commandArgs(trailingOnly = TRUE)[1]
d1 <- read.csv(file.path(dir, "ACE1.csv"))
d10 <- read.csv(file.path(dir, "ACE10.csv"))
for (n in c(55, 110, 221, 442)) {
  d <- d1[seq_len(n), ]
  cat("ace/1/", n, " ", format(per_call(function() ace(d$X1, d$Y, delrsq = 0.001)), digits = 6),
      "\n", sep = "")
}
for (n in c(50, 100, 200)) {
  d <- d10[seq_len(n), ]
  x <- as.matrix(d[-1])
  cat("ace/10/", n, " ", format(per_call(function() ace(x, d$Y, delrsq = 0.001)), digits = 6),
      "\n", sep = "")
}
for (d in list(d1, d10)) {
  o <- order(d$X1)
  x <- d$X1[o]
  y <- d$Y[o]
  cat("supsmu/", nrow(d), " ", format(per_call(function() supsmu(x, y, bass = 0)), digits = 6),
      "\n", sep = "")
}
