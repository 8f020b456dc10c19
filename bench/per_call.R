# Timing shared by the R side of the benchmarks (compare_r.R, ace_profile.R,
# scale_r.R).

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

# For a call that takes a while: the median over `runs` calls of its elapsed
# and its CPU (user + system) seconds, each call after a garbage collection.
# Elapsed time from the system clock, as proc.time() gives only milliseconds.
per_run <- function(f, runs) {
  times <- sapply(seq_len(runs), function(i) {
    gc()
    t0 <- Sys.time()
    c0 <- proc.time()
    f()
    c1 <- proc.time()
    c(as.numeric(Sys.time()) - as.numeric(t0), sum((c1 - c0)[c("user.self", "sys.self")]))
  })
  apply(times, 1, median)
}
