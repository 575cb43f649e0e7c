// Knot vectors as the text of a single-line edit box, in both directions.
#pragma once

#include "kernel/knot_vector.h"

#include <string>

// The shortest text that reads back as value, laid out as the stream's default notation lays
// out six digits (100000, 0.0001, 1e-05, 1e+06), so short values look as they always did and
// longer ones keep every digit they need.
std::string numberText(double value);

// Each value in its shortest form that reads back as the same double, followed by one blank:
// {0, 0.5, 1} becomes "0 0.5 1 ". An empty vector gives an empty text.
std::string knotsToText(const KnotVector& knots);

// Empties knots, then appends the white-space separated numbers of text in order. Returns
// false at the first token that is not a finite number ("0.5x", ",", "1e400"): knots then
// holds the numbers before it and badToken, when given, receives the token. Blank text
// gives an empty vector and true.
bool textToKnots(const std::string& text, KnotVector& knots, std::string* badToken = nullptr);
