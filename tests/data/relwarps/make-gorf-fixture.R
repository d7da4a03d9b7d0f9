# Writes the relative-warps test fixture from the R package shapes (GPL-2;
# Dryden and Mardia, Statistical Shape Analysis): gorf.dat, eight landmarks
# on the skulls of 30 female gorillas (O'Higgins and Dryden 1993), and the
# percentages of procGPA(x, scale = TRUE, alpha = ...) for alpha 0, 1 and
# -1, with tangent coordinates by orthogonal projection ("partial").
# Run once from this folder: Rscript make-gorf-fixture.R (Debian:
# r-cran-shapes). The tests read the files it writes; they need no R.
suppressMessages(library(shapes))
x <- gorf.dat
con <- file("gorf.vek", "w")
for (i in seq_len(dim(x)[3])) {
    cat(sprintf("LM=%d\n", dim(x)[1]), file = con)
    for (j in seq_len(dim(x)[1])) cat(sprintf("%.1f %.1f\n", x[j, 1, i], x[j, 2, i]), file = con)
    cat(sprintf("ID=gorf%02d\n", i), file = con)
}
close(con)
rows <- NULL
for (alpha in c(0, 1, -1)) {
    out <- procGPA(x, scale = TRUE, alpha = alpha, tangentcoords = "partial")
    kept <- if (alpha == 0) 2 * dim(x)[1] - 4 else 2 * dim(x)[1] - 6
    rows <- rbind(rows, data.frame(alpha = alpha, rw = seq_len(kept), percent = out$percent[seq_len(kept)]))
}
write.csv(rows, "gorf-procGPA-percent.csv", row.names = FALSE)
