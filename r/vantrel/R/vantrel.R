# The package's functions: each runs the library's run command once on a
# table (a file, or a matrix or data frame written as the comma-separated
# table that write.csv would give) and returns the run's tables as data
# frames, its warnings as R warnings and its notices as messages.

# A matrix or data frame of counts as a delimited table file, populations in
# rows: the row names (or the row numbers) and one column per allele, every
# number in a form that reads back to the same double.
write_counts <- function(x, path) {
  if (is.data.frame(x)) {
    if (!all(vapply(x, is.numeric, logical(1)))) {
      stop("every column of the data frame must hold counts (numbers)", call. = FALSE)
    }
    x <- as.matrix(x)
  }
  if (!is.matrix(x) || !is.numeric(x)) {
    stop("x must be a file name, a numeric matrix or a data frame of counts", call. = FALSE)
  }
  quoted <- function(names) paste0('"', gsub('"', '""', names, fixed = TRUE), '"')
  rows <- if (is.null(rownames(x))) as.character(seq_len(nrow(x))) else rownames(x)
  columns <- if (is.null(colnames(x))) as.character(seq_len(ncol(x))) else colnames(x)
  cells <- matrix(sprintf("%.17g", x), nrow(x), ncol(x))
  lines <- c(paste(c('""', quoted(columns)), collapse = ","),
             apply(cbind(quoted(rows), cells), 1, paste, collapse = ","))
  writeLines(enc2utf8(lines), path, useBytes = TRUE)
}

whole_number <- function(value, what, lowest) {
  if (!is.numeric(value) || length(value) != 1 || is.na(value) || value != floor(value) ||
      value < lowest || value > .Machine$integer.max) {
    stop(what, " must be a whole number from ", lowest, " to ", .Machine$integer.max, call. = FALSE)
  }
  as.integer(value)
}

# One run: the table of x (label names it in messages) with the outputs the
# options ask for. Returns the run's tables as data frames.
run_vantrel <- function(x, label, n, transpose, format, threads, curve = FALSE,
                        jackknife = FALSE, replicates = NULL, seed = 1, level = 0.95,
                        interval = "centred", resample = "observed") {
  if (is.character(x) && length(x) == 1) {
    path <- path.expand(x)
  } else {
    path <- tempfile(fileext = ".csv")
    on.exit(unlink(path), add = TRUE)
    write_counts(x, path)
    format <- "delimited"
  }
  options <- list(format = match.arg(format, c("detect", "native", "delimited")),
                  transpose = isTRUE(transpose),
                  n = if (is.null(n)) NULL else whole_number(n, "n", 0),
                  curve = curve, jackknife = jackknife, replicates = replicates,
                  seed = seed, level = level, interval = interval, resample = resample,
                  threads = whole_number(threads, "threads", 0))
  answer <- .Call(vantrel_run, path, options)
  named <- function(texts) if (identical(path, x)) texts else gsub(path, label, texts, fixed = TRUE)
  for (notice in named(answer$notices)) message(notice)
  for (warning in named(answer$warnings)) warning(warning, call. = FALSE)
  if (!is.null(answer$failure)) stop(named(answer$failure), call. = FALSE)
  lapply(answer$tables, list2DF)
}

vantrel <- function(x, n = NULL, transpose = FALSE, format = "detect", threads = 0) {
  run_vantrel(x, deparse1(substitute(x)), n, transpose, format, threads)
}

vantrel_curve <- function(x, n = NULL, transpose = FALSE, format = "detect", threads = 0) {
  run_vantrel(x, deparse1(substitute(x)), n, transpose, format, threads, curve = TRUE)
}

vantrel_jackknife <- function(x, n = NULL, transpose = FALSE, format = "detect", threads = 0) {
  run_vantrel(x, deparse1(substitute(x)), n, transpose, format, threads, jackknife = TRUE)
}

vantrel_bootstrap <- function(x, B = 1000, seed = 1, level = 0.95,
                              interval = c("centred", "percentile", "basic", "bca"),
                              resample = c("observed", "estimated"),
                              n = NULL, transpose = FALSE, format = "detect", threads = 0) {
  if (!is.numeric(level) || length(level) != 1 || is.na(level) || level <= 0 || level >= 1) {
    stop("level must be a number between 0 and 1", call. = FALSE)
  }
  if (!is.numeric(seed) || length(seed) != 1 || is.na(seed) || seed < 0 || seed != floor(seed) ||
      seed >= 2^53) {
    stop("seed must be a whole number from 0 to 2^53 - 1", call. = FALSE)
  }
  interval <- match.arg(interval)
  resample <- match.arg(resample)
  run_vantrel(x, deparse1(substitute(x)), n, transpose, format, threads,
              replicates = whole_number(B, "B", 1), seed = seed, level = level, interval = interval,
              resample = resample)
}
