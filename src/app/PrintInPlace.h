// PrintInPlace: printing whose PDF file is put in place only when every page is written.
#pragma once

#include "results/ResultPrint.h"

#include <functional>

class QPainter;
class QPrinter;

// Begins a painter on `printer`, lets `paint` lay the pages out on it and ends it. A printer that
// writes a PDF file writes a temporary file beside it instead, renamed over the target (keeping
// the target's permissions) only when the pages are complete, so that a stopped or failed print
// leaves an earlier file as it was. True when printed or stopped by the user, false on a failure.
bool PrintInPlace(QPrinter &printer, const std::function<TPrintResult(QPainter &)> &paint);
