# What vantrel-batch made of the tables the tests read (batch/, written by
# scripts/r-package.sh beside the inputs), and the comparison of a result
# with a --table JSON file, value by value as doubles.

batch_file <- function(name, kind) file.path("batch", paste0(name, kind))

# The failure vantrel-batch reported: the last line it wrote, without its
# name.
batch_failure <- function(err) {
  lines <- readLines(err, encoding = "UTF-8")
  sub("^vantrel-batch: ", "", lines[length(lines)])
}

# The populations and the totals of a --table JSON file as data frames of
# R's types: every number as a double (jsonlite reads the shortest texts
# exactly, where R's own as.numeric does not always; "-0" is read as -0.0,
# whose sign jsonlite would drop), null as NA.
read_json_exactly <- function(path) {
  text <- paste(readLines(path, encoding = "UTF-8"), collapse = "\n")
  text <- gsub("(: |\\[|, ?)-0(?=[,}\\]])", "\\1-0.0", text, perl = TRUE)
  jsonlite::fromJSON(text, simplifyVector = FALSE)
}

# JSON values (NULL for null) as one R vector of their kind.
json_vector <- function(values) {
  missing <- vapply(values, is.null, logical(1))
  kind <- if (all(missing)) NA_real_ else values[!missing][[1]]
  values[missing] <- list(if (is.character(kind)) NA_character_ else if (is.logical(kind)) NA else NA_real_)
  if (is.numeric(kind)) as.double(unlist(values)) else unlist(values)
}

read_batch_json <- function(path) {
  json <- read_json_exactly(path)
  lapply(json[c("populations", "totals")], function(rows) {
    columns <- names(rows[[1]])
    table <- lapply(columns, function(column) json_vector(lapply(rows, `[[`, column)))
    names(table) <- columns
    list2DF(table)
  })
}

# The same for a --curve JSON file, whose values are arrays over g: one row
# per population and g, and one row per g of the pooled values.
read_batch_curve <- function(path) {
  json <- read_json_exactly(path)
  g <- json_vector(json$g)
  series <- setdiff(names(json$populations[[1]]), "population")
  populations <- lapply(json$populations, function(population) {
    columns <- c(list(population = rep(population$population, length(g)), g = g),
                 lapply(population[series], json_vector))
    list2DF(columns)
  })
  list(populations = do.call(rbind, populations),
       pooled = list2DF(c(list(g = g), lapply(json$pooled, json_vector))))
}

# Every column of both tables the same: the same names in the same order,
# and each value the same bits (the same double, its sign too, or both NA).
expect_same_tables <- function(result, batch, what) {
  expect_identical(names(result), names(batch), label = what)
  for (table in names(batch)) {
    expect_identical(names(result[[table]]), names(batch[[table]]), label = paste(what, table))
    for (column in intersect(names(result[[table]]), names(batch[[table]]))) {
      ours <- result[[table]][[column]]
      theirs <- batch[[table]][[column]]
      differ <- if (length(ours) != length(theirs)) TRUE else
        which(!mapply(identical, ours, theirs, MoreArgs = list(num.eq = FALSE)))
      expect(length(differ) == 0 && identical(typeof(ours), typeof(theirs)),
             sprintf("%s %s$%s differs from vantrel-batch's (row %s: %s against %s)", what, table,
                     column, differ[1], format(ours[differ[1]], digits = 17),
                     format(theirs[differ[1]], digits = 17)))
    }
  }
}
