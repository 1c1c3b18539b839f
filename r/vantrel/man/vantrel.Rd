\name{vantrel}
\alias{vantrel}
\title{Gene diversity and allelic richness of haploid populations}
\description{
Runs the analysis of a table of haplotype (allele) counts per population, as
\command{vantrel-batch} does, and returns every value of the report as the
double that the run stored: the same names and the same values, bit for bit,
as the batch tool's \option{--table} files.
}
\usage{
vantrel(x, n = NULL, transpose = FALSE, format = "detect", threads = 0)
}
\arguments{
  \item{x}{a numeric matrix or data frame of counts, populations in rows
    (their names from the row names, or their numbers), alleles in columns;
    for a table with species or alleles in rows give \code{t(x)} or
    \code{transpose = TRUE}. Or the name of a table file: the native format
    (numbers of alleles and populations and the rarefaction size on the
    first line) or a delimited table (comma, tab or semicolon), told apart as
    \command{vantrel-batch} tells them.}
  \item{n}{the rarefaction size for a matrix, a data frame or a delimited
    table; \code{NULL} takes the smallest population sample size, and a
    message says so. A native file gives its own.}
  \item{transpose}{\code{TRUE} when alleles are in rows and populations in
    columns.}
  \item{format}{\code{"detect"}, \code{"native"} or \code{"delimited"}: how
    a file is read.}
  \item{threads}{the number of worker threads, 0 for one per core; the
    values do not depend on it.}
}
\details{
A matrix or a data frame is read as the comma-separated table that holds its
row names, column names and counts (each count written so that it reads back
to the same double): messages name it by the expression given as \code{x},
with the line (population \eqn{i} on line \eqn{i + 1}) and the column of that
table.

The analysis computes in the x87 extended type and rounds to double where a
value is stored, exactly as the programs do; R's floating-point settings are
left as they were.
}
\value{
A list of two data frames:
  \item{populations}{one row per population, in the table's order:
    \code{population} (its name, or its number), then N, NAll, Hk, VarHk,
    \code{Hk_se}, Pb, \code{Pb_se}, \code{Pb_private}, DHs, DHt, DGst, Ct,
    Cs, Cd, Crt, Crs, Crd, and last \code{note}, which says why a value of
    the row is \code{NA} (for example Pb of a population of fewer than n
    genes).}
  \item{totals}{one row per statistic: \code{statistic} (NbAll, NbPop,
    Tot, MeanN, HarmonicN, hS, hT, Gst, RS, RT, RST), \code{value} and
    \code{note}.}
Every number is a double, whole numbers too.
The warnings of the run are R warnings. A failure of the run (a table that
cannot be read, a value out of range, a floating-point failure, too little
memory) is an R error with the message that \command{vantrel-batch} gives.
}
\seealso{\code{\link{vantrel_curve}}, \code{\link{vantrel_jackknife}},
  \code{\link{vantrel_bootstrap}}}
\examples{
counts <- matrix(c(3, 0, 2, 5,
                   1, 4, 0, 2,
                   0, 2, 2, 2,
                   6, 1, 0, 0), nrow = 4, byrow = TRUE,
                 dimnames = list(c("north", "south", "east", "west"),
                                 paste0("A", 1:4)))
result <- vantrel(counts, n = 6)
result$populations[, c("population", "Hk", "Pb")]
result$totals

fifty <- vantrel(system.file("extdata", "fifty-populations.txt", package = "vantrel"))
head(fifty$populations)
}
