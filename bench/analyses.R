# What R does for each TAVRIN procedure, shared by the R side of the
# benchmarks (compare_r.R, scale_r.R): R's own routines where R has one
# (shapiro.test, lillie.test, dip, lowess, isoreg, ace, lm, t.test) and
# vectorised R where it has none (the search over the splits of 2PHASE, the
# structural relation). R is only a measure of speed here: its numbers are
# not TAVRIN's reference.
suppressPackageStartupMessages({
  library(nortest)
  library(diptest)
  library(acepack)
})

# Lilliefors and the moments of each variable, and Shapiro-Wilk where R
# computes it (up to 5000 cases).
normal_tests <- function(d) {
  lapply(d, function(x)
    c(if (length(x) <= 5000) list(shapiro.test(x)), list(lillie.test(x), moments_z(x))))
}

moments_z <- function(x) {
  d <- x - mean(x)
  m2 <- mean(d^2)
  c(skewness = mean(d^3) / m2^1.5, kurtosis = mean(d^4) / m2^2)
}

# The structural relation of y on x with ratio of error variances lambda, and
# both least-squares lines with their 95% intervals.
structural <- function(x, y, lambda = 1) {
  yx <- lm(y ~ x)
  xy <- lm(x ~ y)
  sxx <- var(x); syy <- var(y); sxy <- cov(x, y)
  u <- syy - lambda * sxx
  slope <- (u + sqrt(u^2 + 4 * lambda * sxy^2)) / (2 * sxy)
  intercept <- mean(y) - slope * mean(x)
  list(r = cor(x, y), yx = confint(yx), xy = confint(xy), slope = slope,
       intercept = intercept, residuals = y - intercept - slope * x)
}

# Continuous two-phase regression: for every split of the x-sorted cases the
# two separate lines from running sums, the join at their intersection or at
# the nearer edge of the gap, and the residual sum of squares of the
# continuous fit there (its normal equations solved for all splits at once).
two_phase <- function(x, y) {
  o <- order(x); x <- x[o]; y <- y[o]
  n <- length(x)
  i <- 2:(n - 2)
  cx <- cumsum(x); cy <- cumsum(y); cxx <- cumsum(x * x)
  cxy <- cumsum(x * y); cyy <- cumsum(y * y)
  n1 <- i; n2 <- n - i
  sx1 <- cx[i]; sy1 <- cy[i]; sxx1 <- cxx[i]; sxy1 <- cxy[i]
  sx2 <- cx[n] - sx1; sy2 <- cy[n] - sy1; sxx2 <- cxx[n] - sxx1; sxy2 <- cxy[n] - sxy1
  b1 <- (sxy1 - sx1 * sy1 / n1) / (sxx1 - sx1^2 / n1)
  b2 <- (sxy2 - sx2 * sy2 / n2) / (sxx2 - sx2^2 / n2)
  a1 <- (sy1 - b1 * sx1) / n1
  a2 <- (sy2 - b2 * sx2) / n2
  star <- (a1 - a2) / (b2 - b1)
  c <- pmin(pmax(star, x[i]), x[i + 1])
  # y = alpha + beta1 (x - c) on the left, alpha + beta2 (x - c) on the right.
  u1 <- sx1 - n1 * c; u2 <- sx2 - n2 * c
  uu1 <- sxx1 - 2 * c * sx1 + n1 * c^2; uu2 <- sxx2 - 2 * c * sx2 + n2 * c^2
  uy1 <- sxy1 - c * sy1; uy2 <- sxy2 - c * sy2
  det <- n * uu1 * uu2 - u1^2 * uu2 - u2^2 * uu1
  alpha <- (cy[n] * uu1 * uu2 - uy1 * u1 * uu2 - uy2 * u2 * uu1) / det
  beta1 <- (uy1 - alpha * u1) / uu1
  beta2 <- (uy2 - alpha * u2) / uu2
  rss <- cyy[n] - alpha * cy[n] - beta1 * uy1 - beta2 * uy2
  rss[x[i] == x[i + 1] | x[i] == x[1] | x[i + 1] == x[n]] <- Inf
  best <- which.min(rss)
  list(line = lm(y ~ x), split = i[best], change = c[best], rss = rss[best],
       fit = lm(y ~ pmin(x - c[best], 0) + pmax(x - c[best], 0)))
}

# The paired test on the complete cases; the two-sample test and the ratio of
# variances on the cases with one of the pair only, when there are some of
# each kind (complete data have none).
paired_tests <- function(x, y) {
  both <- !is.na(x) & !is.na(y)
  x_only <- !is.na(x) & is.na(y)
  y_only <- is.na(x) & !is.na(y)
  tests <- list(paired = t.test(x[both], y[both], paired = TRUE))
  if (sum(x_only) > 1 && sum(y_only) > 1) {
    tests$extra <- t.test(x[x_only], y[y_only], var.equal = TRUE)
    tests$ratio <- var.test(x[x_only], y[y_only])
  }
  tests$cov <- cov(x[both], y[both])
  tests
}

# COMPARE: the structural relation, the correlation, the mean of each
# case's two values, and the differences' histogram and t test.
compare_methods <- function(new, old) {
  dd <- new - old
  list(structural(old, new), cor(new, old), mean((new + old) / 2),
       hist(dd, plot = FALSE), t.test(dd))
}

pearson_tests <- function(d) {
  r <- cor(d)
  n <- nrow(d)
  z <- atanh(c(r[1, 2], r[3, 4], r[1, 3], r[2, 4], r[1, 4], r[2, 3]))
  list(r = r, sd = sapply(d, sd), z = (z[c(1, 3, 5)] - z[c(2, 4, 6)]) * sqrt((n - 3) / 2))
}

regress_tests <- function(post, pre) {
  list(fit = summary(lm(post ~ pre)), means = t.test(post, pre, paired = TRUE),
       variances = cor.test(post + pre, post - pre),
       derived = cbind(pre + post, post - pre,
                       post - mean(post) - cor(post, pre) * sd(post) / sd(pre) * (pre - mean(pre))))
}

# The two groups' lines, the test of equal slopes and the carrier values at
# which the lines differ at the 5% level.
johnson_neyman <- function(y, x, g) {
  g <- factor(g)
  fit <- lm(y ~ x * g)
  s <- summary(fit)
  b <- coef(fit)
  v <- vcov(fit)
  t2 <- qt(0.975, df.residual(fit))^2
  # (d0 + d1 x)^2 = t2 (v00 + 2 v01 x + v11 x^2) for the difference of the lines
  d0 <- b[3]; d1 <- b[4]
  qa <- d1^2 - t2 * v[4, 4]; qb <- 2 * (d0 * d1 - t2 * v[3, 4]); qc <- d0^2 - t2 * v[3, 3]
  list(s = s, region = (-qb + c(-1, 1) * sqrt(qb^2 - 4 * qa * qc)) / (2 * qa))
}

# The same convergence rule as TAVRIN's: R² within 0.001 over 3 iterations.
ace_fit <- function(x, y) ace(x, y, delrsq = 0.001)
