# R's statistics on the million cases of tests/million_cases.py, written as
# tests/fixtures/million_cases.json, which that test compares TAVRIN's
# reports with. CI has no R: this script is run by hand, once, and again
# only when the data or the compared statistics change (R 4.2 with the
# packages nortest and diptest; under a minute):
#
#   python3 tests/million_cases.py --write-csv /tmp/million.csv
#   Rscript tests/million_cases.R /tmp/million.csv > tests/fixtures/million_cases.json

suppressMessages({
  library(nortest)
  library(diptest)
})

args <- commandArgs(trailingOnly = TRUE)
csv <- args[1]
d <- read.csv(csv)
# The nearest double to each decimal text, as tavrin-data reads it: R's own
# reading of decimals may be a unit of the last bit off.
places <- c(X = 6, Y = 4, A = 3, B = 3, Z = 4, G = 0, W = 3, K = 4)
for (v in names(places)) d[[v]] <- round(d[[v]] * 10^places[[v]]) / 10^places[[v]]
n <- nrow(d)

# ---------------------------------------------------------------- JSON

num <- function(v) ifelse(is.na(v), "null", sprintf("%.17g", v))
json <- function(x, indent = "") {
  inner <- paste0(indent, "  ")
  if (is.list(x)) {
    items <- vapply(names(x), function(k) paste0(inner, '"', k, '": ', json(x[[k]], inner)), "")
    return(paste0("{\n", paste(items, collapse = ",\n"), "\n", indent, "}"))
  }
  if (is.character(x)) {
    return(if (length(x) == 1) paste0('"', x, '"') else paste0("[", paste0('"', x, '"', collapse = ", "), "]"))
  }
  if (length(x) == 1) num(x) else paste0("[", paste(num(x), collapse = ", "), "]")
}

# ---------------------------------------------------------------- statistics

moments <- function(x) {
  dev <- x - mean(x)
  m2 <- mean(dev^2)
  list(sqrt_b1 = mean(dev^3) / m2^1.5, b2 = mean(dev^4) / m2^2)
}

normal <- list()
for (v in c("X", "Y", "A", "B", "Z", "K")) {
  lt <- lillie.test(d[[v]])
  normal[[v]] <- c(list(D = unname(lt$statistic), P = lt$p.value), moments(d[[v]]))
}

dips <- list()
for (v in c("X", "Y", "A", "Z")) {
  dt <- dip.test(d[[v]])
  dips[[v]] <- list(D = dip(d[[v]]), P = dt$p.value)
}

# The cases of the LOWESS and ISOTONE listings compared: 300 spread evenly
# over the x order (ranks from 0). TAVRIN's LOWESS defaults are f = .5 and 2
# robustness steps; delta is 1% of the range in both. isoreg's fitted values
# are in x order.
ranks <- round(seq(0, n - 1, length.out = 300))
at <- ranks + 1
lw <- lowess(d$X, d$Y, f = 0.5, iter = 2)
ys_sorted <- d$Y[order(d$X)]
ir <- isoreg(d$X, d$Y)

# Two regressions of STRUCTURE A * B (A on B, then B on A), with the same
# lines solved for the other variable and the 95% intervals of the slopes.
regression <- function(y, x) {
  fit <- lm(y ~ x)
  a <- unname(coef(fit)[1])
  b <- unname(coef(fit)[2])
  ci <- unname(confint(fit)[2, ])
  list(intercept = a, slope = b, solved_intercept = -a / b, solved_slope = 1 / b,
       ci_low = ci[1], ci_high = ci[2], solved_ci_low = 1 / ci[2], solved_ci_high = 1 / ci[1])
}
# The structural relation with an error variance ratio of 1 is the major
# axis: the direction of the first principal component.
axis <- prcomp(cbind(d$B, d$A))$rotation[, 1]
major_slope <- unname(axis[2] / axis[1])
structure <- list(
  r = cor(d$A, d$B),
  a_on_b = regression(d$A, d$B),
  b_on_a = regression(d$B, d$A),
  structural_intercept = mean(d$A) - major_slope * mean(d$B),
  structural_slope = major_slope,
  structural_solved_intercept = mean(d$B) - mean(d$A) / major_slope,
  structural_solved_slope = 1 / major_slope)

# The differences A - B: COMPARE A * B, PAIRED A B and REGRESS's equal means.
tt <- t.test(d$A, d$B, paired = TRUE)
differences <- list(mean = unname(tt$estimate), sd = sd(d$A - d$B), sem = tt$stderr,
                    t = unname(tt$statistic), df = unname(tt$parameter), P = tt$p.value)

cm <- cor(cbind(A = d$A, B = d$B, Z = d$Z, Y = d$Y))
pearson <- list(
  mean = c(mean(d$A), mean(d$B), mean(d$Z), mean(d$Y)),
  sd = c(sd(d$A), sd(d$B), sd(d$Z), sd(d$Y)),
  r_ba = cm["B", "A"], r_za = cm["Z", "A"], r_zb = cm["Z", "B"],
  r_ya = cm["Y", "A"], r_yb = cm["Y", "B"], r_yz = cm["Y", "Z"])

# REGRESS B * A: POST = B, PRE = A.
eq_vars <- cor.test(d$A + d$B, d$A - d$B)
regress <- list(
  mean_post = mean(d$B), mean_pre = mean(d$A), var_post = var(d$B), var_pre = var(d$A),
  sd_post = sd(d$B), sd_pre = sd(d$A), r = cor(d$A, d$B),
  t_vars = unname(eq_vars$statistic), P_vars = eq_vars$p.value)

# JN B A G: a line in each group, and the interaction test of equal slopes.
jn <- list()
for (g in 1:2) {
  s <- d[d$G == g, ]
  fit <- lm(B ~ A, data = s)
  jn[[paste0("group", g)]] <- list(carrier_mean = mean(s$A), intercept = unname(coef(fit)[1]),
                                   slope = unname(coef(fit)[2]))
}
jn$P <- anova(lm(B ~ A * factor(G), data = d))["A:factor(G)", "Pr(>F)"]

# 2PHASE K * X: the continuous two-phase model by nonlinear least squares,
# and ZERO L, the same with a flat left segment. Kept for reference: the
# test does not compare them.
ctl <- nls.control(maxiter = 200, tol = 1e-9)
two <- nls(K ~ alpha + b0 * pmin(X - cp, 0) + b1 * pmax(X - cp, 0), data = d,
           start = list(alpha = 3, b0 = 0.1, b1 = 1.2, cp = 6), control = ctl)
zero <- nls(K ~ alpha + b1 * pmax(X - cp, 0), data = d,
            start = list(alpha = 3, b1 = 1.2, cp = 6), control = ctl)
fit_list <- function(fit) {
  co <- summary(fit)$coefficients
  out <- list(rss = deviance(fit), df = df.residual(fit), ms = deviance(fit) / df.residual(fit))
  for (p in rownames(co)) {
    out[[p]] <- co[p, "Estimate"]
    out[[paste0("se_", p)]] <- co[p, "Std. Error"]
    out[[paste0("t_", p)]] <- co[p, "t value"]
    out[[paste0("P_", p)]] <- co[p, "Pr(>|t|)"]
  }
  out
}

fixture <- list(
  about = "R's statistics on the data of tests/million_cases.py, by tests/million_cases.R",
  r_version = R.version.string,
  data_md5 = unname(tools::md5sum(csv)),
  cases = n,
  normal = normal,
  dip = dips,
  listing = list(rank = ranks, x = lw$x[at], y = ys_sorted[at], lowess = lw$y[at], isotone = ir$yf[at]),
  two_phase = fit_list(two),
  zero_left = fit_list(zero),
  structure = structure,
  differences = differences,
  pearson = pearson,
  regress = regress,
  jn = jn)
cat(json(fixture), "\n", sep = "")
