# Every reference input beside the project: each one that completes gives
# vantrel-batch's values bit for bit, each other one an R error with
# vantrel-batch's message. scripts/r-package.sh names the inputs
# (VANTREL_CONFORMANCE) and the batch tool it built (VANTREL_BATCH) when the
# inputs are there.

test_that("every reference input gives vantrel-batch's values or its message", {
  conformance <- Sys.getenv("VANTREL_CONFORMANCE")
  batch <- Sys.getenv("VANTREL_BATCH")
  skip_if(conformance == "" || batch == "", "no reference inputs or no vantrel-batch named")
  outcomes <- read.delim(file.path(conformance, "outcomes.tsv"), header = FALSE,
                         col.names = c("name", "outcome"), colClasses = "character")
  report <- tempfile()
  for (k in seq_len(nrow(outcomes))) {
    name <- outcomes$name[k]
    input <- file.path(conformance, "inputs", paste0(name, ".txt"))
    json <- tempfile(fileext = ".json")
    err <- tempfile()
    status <- system2(batch, c("--quiet", "--table", shQuote(json), shQuote(input), shQuote(report)),
                      stdout = FALSE, stderr = err)
    if (outcomes$outcome[k] == "ok") {
      expect_identical(status, 0L, label = paste(name, "in vantrel-batch"))
      expect_same_tables(suppressMessages(suppressWarnings(vantrel(input))), read_batch_json(json), name)
    } else {
      expect_false(status == 0, label = paste(name, "completes in vantrel-batch"))
      expect_error(suppressWarnings(vantrel(input)), batch_failure(err), fixed = TRUE, label = name)
    }
  }
})
