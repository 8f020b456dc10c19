# Timing shared by the R side of the benchmarks (compare_r.R, ace_profile.R).

# Calls f until a second has passed, in batches long enough for the clock
# (at least a millisecond each); the median of the batches' times per call.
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
