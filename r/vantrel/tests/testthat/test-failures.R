# A failure of the run is an R error with vantrel-batch's message, and the
# session goes on: the next run gives the same values as before.

test_that("each failing table gives vantrel-batch's message as an R error", {
  cases <- c(malformed = "Invalid numeric input", `out-of-range` = "out of range (Tot)",
             `zero-divide` = "Floating point division by zero",
             `too-few` = "The number of populations must be bigger than 2.",
             `too-large` = "Out of memory")
  three <- system.file("extdata", "three-populations.txt", package = "vantrel")
  before <- vantrel(three)
  for (name in names(cases)) {
    input <- Sys.glob(file.path("inputs", paste0(name, ".*")))
    expected <- batch_failure(batch_file(name, ".err"))
    expect_true(grepl(cases[[name]], expected, fixed = TRUE), label = paste(name, "fails in vantrel-batch"))
    expect_error(vantrel(input), expected, fixed = TRUE)
    expect_identical(vantrel(three), before)
  }
})

test_that("a matrix that fails is named by its expression in the message", {
  counts <- matrix(c(6, 0, 7, 5, 0, 0, 1, 0, 0, 0, 0, 2, 11, 11, 8), 5, byrow = TRUE,
                   dimnames = list(paste0("p", 1:5), c("a", "b", "c")))
  expect_error(vantrel(counts, n = 2), "^Floating point division by zero$")
  expect_error(vantrel(counts[1:2, ]), "The number of populations must be bigger than 2.", fixed = TRUE)
  counts[2, 3] <- NA
  expect_error(vantrel(counts), 'counts:3:10: "NA" for population "p2", allele "c" is not a count',
               fixed = TRUE)
  expect_error(vantrel(list(1, 2)), "x must be a file name, a numeric matrix or a data frame of counts")
  expect_error(vantrel("no such table.txt"), "Input File do not exist.", fixed = TRUE)
})

test_that("arguments out of their range are refused before any run", {
  three <- system.file("extdata", "three-populations.txt", package = "vantrel")
  expect_error(vantrel(three, threads = -1), "threads must be a whole number")
  expect_error(vantrel_bootstrap(three, B = 0), "B must be a whole number from 1")
  expect_error(vantrel_bootstrap(three, level = 1), "level must be a number between 0 and 1")
  expect_error(vantrel_bootstrap(three, seed = 1.5), "seed must be a whole number")
  expect_error(vantrel_jackknife(three), "The jackknife needs at least four populations")
})
