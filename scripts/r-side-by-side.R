# vantrel(BCI) beside vegan's rarefy(BCI, n, se = TRUE) and diversity() in
# one R process: how far the values agree and how the times compare (the
# median of alternating runs, as a ratio).
# Usage: Rscript scripts/r-side-by-side.R [LIBRARY] [RUNS]
#   LIBRARY: where the vantrel package is installed (build-r/lib after
#   bash scripts/r-package.sh; R's own libraries when not given).
arguments <- commandArgs(trailingOnly = TRUE)
if (length(arguments) >= 1) .libPaths(c(arguments[1], .libPaths()))
runs <- if (length(arguments) >= 2) as.integer(arguments[2]) else 11
suppressPackageStartupMessages({
  library(vantrel)
  library(vegan)
})
data(BCI, package = "vegan")

ours <- suppressMessages(vantrel(BCI))
n <- min(rowSums(BCI))
theirs <- function() {
  list(rarefied = rarefy(BCI, n, se = TRUE), simpson = diversity(BCI, "simpson"))
}
vegan <- theirs()

# Pb is the expected number of alleles (species) in n genes (individuals),
# Pb_se its standard error (Heck et al. 1975), Hk the unbiased gene
# diversity N / (N - 1) (1 - sum p^2), Simpson's index times N / (N - 1).
populations <- ours$populations
sizes <- rowSums(BCI)
# The largest difference relative to vegan's value (absolute where that is 0).
relative <- function(a, b) max(abs(a - b) / ifelse(b == 0, 1, abs(b)))
cat(sprintf("BCI: %d plots, %d species, n = %d\n", nrow(BCI), ncol(BCI), n))
cat(sprintf("Pb    against rarefy():              largest relative difference %.3g\n",
            relative(populations$Pb, vegan$rarefied["S", ])))
cat(sprintf("Pb_se against rarefy(se = TRUE):     largest relative difference %.3g\n",
            relative(populations$Pb_se, vegan$rarefied["se", ])))
cat(sprintf("Hk    against diversity(simpson):    largest relative difference %.3g\n",
            relative(populations$Hk, vegan$simpson * sizes / (sizes - 1))))

seconds <- function(f) system.time(f())[["elapsed"]]
times <- replicate(runs, c(vantrel = seconds(function() suppressMessages(vantrel(BCI))),
                           vegan = seconds(theirs)))
median_times <- apply(times, 1, median)
cat(sprintf("time, median of %d alternating runs: vantrel(BCI) / (rarefy + diversity) = %.2f\n",
            runs, median_times[["vantrel"]] / median_times[["vegan"]]))
