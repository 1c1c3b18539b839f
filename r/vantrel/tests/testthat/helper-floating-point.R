# The x87 control and status words and the SSE control and status register
# of R's thread, read and set by a small C library built for the tests, and
# a call made with them set to something else than R's defaults.

floating_point_library <- local({
  library <- NULL
  function() {
    if (is.null(library)) {
      folder <- tempfile("fp")
      dir.create(folder)
      source <- file.path(folder, "fp.c")
      writeLines(c(
        "#include <R.h>",
        "#include <Rinternals.h>",
        "static void get(int *state) {",
        "  unsigned short control, status; unsigned int sse;",
        "  __asm__ volatile(\"fnstcw %0\" : \"=m\"(control));",
        "  __asm__ volatile(\"fnstsw %0\" : \"=m\"(status));",
        "  __asm__ volatile(\"stmxcsr %0\" : \"=m\"(sse));",
        "  state[0] = control; state[1] = status & 0x3f; state[2] = (int)sse;",
        "}",
        "static void set(const int *state) {",
        "  unsigned short control = (unsigned short)state[0]; unsigned int sse = (unsigned int)state[2];",
        "  __asm__ volatile(\"fnclex\");",
        "  __asm__ volatile(\"fldcw %0\" : : \"m\"(control));",
        "  __asm__ volatile(\"ldmxcsr %0\" : : \"m\"(sse));",
        "}",
        "/* Calls fun() with the state set, and gives its value (or its error),",
        "   the state right after it, and puts back the state from before. */",
        "SEXP call_in_state(SEXP state, SEXP fun, SEXP rho) {",
        "  int before[3], after[3], failed = 0;",
        "  get(before);",
        "  set(INTEGER(state));",
        "  SEXP call = PROTECT(lang1(fun));",
        "  SEXP value = PROTECT(R_tryEvalSilent(call, rho, &failed));",
        "  get(after);",
        "  set(before);",
        "  SEXP answer = PROTECT(allocVector(VECSXP, 3));",
        "  SET_VECTOR_ELT(answer, 0, failed ? mkString(R_curErrorBuf()) : value);",
        "  SET_VECTOR_ELT(answer, 1, ScalarLogical(failed));",
        "  SEXP words = allocVector(INTSXP, 3);",
        "  SET_VECTOR_ELT(answer, 2, words);",
        "  for (int i = 0; i < 3; ++i) INTEGER(words)[i] = after[i];",
        "  UNPROTECT(3);",
        "  return answer;",
        "}"), source)
      status <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", shQuote(source)),
                        stdout = FALSE, stderr = FALSE)
      stopifnot(status == 0)
      library <<- dyn.load(file.path(folder, paste0("fp", .Platform$dynlib.ext)))
    }
    library
  }
})

# fun() run with the x87 control word, no exception flag and the SSE
# register given: list(value or error text, failed, the words after it).
call_in_state <- function(fun, state) {
  .Call(getNativeSymbolInfo("call_in_state", floating_point_library()), as.integer(state), fun,
        environment())
}
