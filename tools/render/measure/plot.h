// Drawing the response table: the plot script (plot_response.py, embedded)
// run by python3 with matplotlib, through no shell.
#pragma once

#include <string>

class OutputFile;

// Refuses, before any work is done, a plot matplotlib cannot draw here: one
// whose extension (lower case; none draws PNG) names no format it writes (the
// message lists those it does), or any plot when python3 or matplotlib is
// missing. Throws a Failure naming the plot.
void checkPlotFormat(const std::string& plot);

// Draws the table (a CSV file response wrote) into the temporary file of plot,
// in the format its destination's extension names, with title; the caller
// commits it. Throws a Failure naming the plot, with matplotlib's reason.
void drawPlot(const std::string& table, OutputFile& plot, const std::string& title);
