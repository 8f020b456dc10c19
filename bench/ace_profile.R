# R's side of bench/ace_profile.sh: median seconds per call of ace on the
# first n cases of the ACE benchmark data sets, and of supsmu (the super
# smoother with its default spans and bass 0) on the response against the
# first predictor. R is a yardstick of speed only.
#
#   Rscript ace_profile.R DIR      (DIR holds ACE1.csv and ACE10.csv)
suppressPackageStartupMessages(library(acepack))

# per_call(), from the folder of this script.
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(script), "per_call.R"))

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
