# Every value of vantrel(), vantrel_jackknife() and vantrel_bootstrap() is
# the double that vantrel-batch writes to its --table JSON file for the same
# table, bit for bit, whether the table is given as a file or as a matrix.

input_of <- function(name) {
  shipped <- system.file("extdata", paste0(name, ".txt"), package = "vantrel")
  if (nzchar(shipped)) shipped else Sys.glob(file.path("inputs", paste0(name, ".*")))
}

completed <- sub("\\.json$", "", list.files("batch", pattern = "^[^.]+\\.json$"))

test_that("the tables that complete include the realistic ones", {
  expect_true(all(c("bci", "fifty-populations", "decimals", "named") %in% completed))
})

test_that("every value of a table file equals vantrel-batch's", {
  for (name in completed) {
    result <- suppressMessages(suppressWarnings(vantrel(input_of(name))))
    expect_same_tables(result, read_batch_json(batch_file(name, ".json")), name)
  }
})

test_that("a matrix or a data frame gives the values of its table written as CSV", {
  bci <- read.csv(input_of("bci"), row.names = 1, check.names = FALSE)
  expected <- read_batch_json(batch_file("bci", ".json"))
  expect_same_tables(suppressMessages(vantrel(bci)), expected, "BCI data frame")
  expect_same_tables(suppressMessages(vantrel(as.matrix(bci))), expected, "BCI matrix")
  expect_same_tables(suppressMessages(vantrel(t(bci), transpose = TRUE)), expected, "transposed")
  named <- read.csv(input_of("named"), row.names = 1, check.names = FALSE)
  expect_same_tables(suppressMessages(vantrel(named)), read_batch_json(batch_file("named", ".json")),
                     "named data frame")
})

test_that("the jackknife and the bootstrap equal vantrel-batch's", {
  for (name in c("bci", "fifty-populations")) {
    input <- input_of(name)
    expect_same_tables(suppressMessages(vantrel_jackknife(input)),
                       read_batch_json(batch_file(name, ".jackknife.json")), paste(name, "jackknife"))
    expect_same_tables(suppressMessages(vantrel_bootstrap(input, B = 40, seed = 3, level = 0.9)),
                       read_batch_json(batch_file(name, ".bootstrap.json")), paste(name, "bootstrap"))
    expect_same_tables(suppressMessages(vantrel_bootstrap(input, B = 40, seed = 3, level = 0.9,
                                                          resample = "estimated")),
                       read_batch_json(batch_file(name, ".estimated.json")), paste(name, "estimated"))
  }
})

test_that("the rarefaction curve equals vantrel-batch's", {
  for (name in c("bci", "fifty-populations")) {
    expect_same_tables(suppressMessages(vantrel_curve(input_of(name))),
                       read_batch_curve(batch_file(name, ".curve.json")), paste(name, "curve"))
  }
})

test_that("the number of threads changes no value", {
  input <- input_of("bci")
  expect_identical(suppressMessages(vantrel(input, threads = 1)), suppressMessages(vantrel(input, threads = 3)))
})

test_that("the run's notices are messages and its warnings are warnings", {
  expect_message(vantrel(input_of("named")), "rarefaction size 6, the smallest population sample size")
  counts <- matrix(c(1, 2, 0, 3, 0, 1, 2, 2, 1, 0, 0, 0), 3,
                   dimnames = list(c("a", "b", "c"), c("w", "x", "y", "z")))
  expect_warning(vantrel(counts, n = 2), 'counts:1:16: allele "z" has no counts: its column is all zeros',
                 fixed = TRUE)
})
