\name{vantrel_jackknife}
\alias{vantrel_jackknife}
\title{Jackknife over populations}
\description{
The results of \code{\link{vantrel}} with, for hS, hT, Gst, RS, RT and RST,
the jackknife standard error and bias over populations, as
\command{vantrel-batch --jackknife} gives them. Needs four populations at
least.
}
\usage{
vantrel_jackknife(x, n = NULL, transpose = FALSE, format = "detect", threads = 0)
}
\arguments{
  \item{x, n, transpose, format, threads}{as in \code{\link{vantrel}}.}
}
\value{
The list of \code{\link{vantrel}}, whose \code{totals} has the columns
\code{jackknife_se} and \code{jackknife_bias} too (\code{NA} for the
totals the jackknife does not cover), and whose \code{populations} has,
for each total covered, \code{<total>_jackknife_without}: the total
without that population.
}
\seealso{\code{\link{vantrel}}, \code{\link{vantrel_bootstrap}}}
\examples{
jackknife <- vantrel_jackknife(system.file("extdata", "fifty-populations.txt",
                                           package = "vantrel"))
jackknife$totals
}
