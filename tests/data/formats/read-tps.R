# An independent reader of TPS files, in base R: prints every value the file
# holds, one per line, as KIND,specimen,index,... with 17 significant digits.
# Usage: Rscript read-tps.R FILE DECIMAL OUT
args <- commandArgs(trailingOnly = TRUE)
dec <- args[2]
lines <- trimws(readLines(args[1], warn = FALSE))
lines <- lines[nzchar(lines)]
num <- function(text) {
  v <- scan(text = text, what = character(), quiet = TRUE)
  v[v == "NA"] <- NA
  as.numeric(gsub(dec, ".", v, fixed = TRUE))
}
out <- character(0)
emit <- function(...) out <<- c(out, paste(..., sep = ","))
fmt <- function(x) ifelse(is.na(x), "NA", sprintf("%.17g", x))
spec <- 0
i <- 1
while (i <= length(lines)) {
  key <- toupper(trimws(sub("=.*$", "", lines[i])))
  val <- trimws(sub("^[^=]*=", "", lines[i]))
  i <- i + 1
  if (key == "LM") {
    spec <- spec + 1
    n <- as.integer(val)
    for (k in seq_len(n)) {
      p <- num(lines[i]); i <- i + 1
      emit("LM", spec, k, fmt(p[1]), fmt(p[2]))
    }
  } else if (key == "CURVES") {
    for (c in seq_len(as.integer(val))) {
      m <- as.integer(trimws(sub("^[^=]*=", "", lines[i]))); i <- i + 1
      for (k in seq_len(m)) {
        p <- num(lines[i]); i <- i + 1
        emit("CURVE", spec, c, k, fmt(p[1]), fmt(p[2]))
      }
    }
  } else if (key == "SCALE") {
    emit("SCALE", spec, fmt(num(val)))
  } else {
    emit(key, spec, val)
  }
}
writeLines(out, args[3])
