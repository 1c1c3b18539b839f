# The library computes in the environment the programs start with, whatever
# R's is, and gives R its own back on every way out, error included.

# 53-bit x87 precision, rounding upwards in both units, faults masked: a
# state under which the library, were it not set apart, would give other
# values.
other_state <- c(0x0A7F, 0, 0x5F80)

test_that("R's floating-point state is what it was after a run, and the values the programs'", {
  bci <- system.file("extdata", "fifty-populations.txt", package = "vantrel")
  expected <- read_batch_json(batch_file("fifty-populations", ".json"))
  run <- call_in_state(function() vantrel(bci), other_state)
  expect_false(run[[2]])
  expect_identical(run[[3]], as.integer(other_state))
  expect_same_tables(run[[1]], expected, "in another floating-point state")
})

test_that("R's floating-point state is what it was after a failed run", {
  failing <- file.path("inputs", "zero-divide.txt")
  run <- call_in_state(function() vantrel(failing), other_state)
  expect_true(run[[2]])
  expect_match(run[[1]], "Floating point division by zero", fixed = TRUE)
  expect_identical(run[[3]], as.integer(other_state))
})
