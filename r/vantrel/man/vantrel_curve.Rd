\name{vantrel_curve}
\alias{vantrel_curve}
\title{Rarefaction curves}
\description{
The rarefaction curve of every population and of the pooled table, for every
subsample size \code{g} from 1 to the rarefaction size, with the names and
values of \command{vantrel-batch}'s \option{--curve} files.
}
\usage{
vantrel_curve(x, n = NULL, transpose = FALSE, format = "detect", threads = 0)
}
\arguments{
  \item{x, n, transpose, format, threads}{as in \code{\link{vantrel}}.}
}
\value{
A list of two long data frames, ready for plotting:
  \item{populations}{one row per population and \code{g}:
    \code{population}, \code{g}, the expected richness \code{Pb}, its
    standard error \code{Pb_se} and the private richness
    \code{Pb_private}.}
  \item{pooled}{one row per \code{g}: \code{g}, RT, RS and RST.}
Values that are not defined (a population of fewer than \code{g} genes) are
\code{NA}, and a warning says so.
}
\seealso{\code{\link{vantrel}}}
\examples{
curve <- vantrel_curve(system.file("extdata", "three-populations.txt", package = "vantrel"))
head(curve$populations)
curve$pooled
}
