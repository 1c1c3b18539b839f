\name{vantrel_bootstrap}
\alias{vantrel_bootstrap}
\title{Bootstrap over genes}
\description{
The results of \code{\link{vantrel}} with the standard error and the
interval of every value over \code{B} replicates that redraw the genes of
each population, as \command{vantrel-batch --bootstrap B --seed S --level L}
gives them: the same seed gives the same values on any machine and with any
number of threads.
}
\usage{
vantrel_bootstrap(x, B = 1000, seed = 1, level = 0.95,
  interval = c("centred", "percentile", "basic", "bca"),
  resample = c("observed", "estimated"),
  n = NULL, transpose = FALSE, format = "detect", threads = 0)
}
\arguments{
  \item{x, n, transpose, format, threads}{as in \code{\link{vantrel}}.}
  \item{B}{the number of replicates.}
  \item{seed}{the seed, a whole number from 0 to \eqn{2^{53} - 1}.}
  \item{level}{the level of the intervals, between 0 and 1.}
  \item{interval}{the kind of interval: \code{"centred"} (the default: the
    kind that held its level best in the coverage study), \code{"percentile"},
    \code{"basic"} or \code{"bca"} (bias-corrected and accelerated).}
  \item{resample}{what the replicates draw from: \code{"observed"} (the
    default: each population's sample) or \code{"estimated"} (each
    population's estimated population, which adds the alleles a sample of
    that size probably missed; meant for the rarefied richness), as
    \command{vantrel-batch --resample}.}
}
\value{
The list of \code{\link{vantrel}}, with the columns \code{<stat>_boot_se},
\code{<stat>_boot_lower}, \code{<stat>_boot_upper} in \code{populations} and
\code{boot_se}, \code{boot_lower}, \code{boot_upper} in \code{totals}.
The counts must be whole numbers. Interrupting R stops the replicates.
}
\seealso{\code{\link{vantrel}}, \code{\link{vantrel_jackknife}}}
\examples{
boot <- vantrel_bootstrap(system.file("extdata", "three-populations.txt", package = "vantrel"),
                          B = 100, seed = 7)
boot$totals
}
