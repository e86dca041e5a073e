/*
 * Opens the plug-in and prints its description line, then a table with one row for each parameter
 * it reports. Each parameter is turned into a row of texts first, since column widths can be known
 * only once every row exists. The heading is simply the first row, so it is measured and padded
 * like the others.
 */
#include "commands/params_command.h"

#include <algorithm>
#include <vector>

#include "messages/number_text.h"
#include "plugin/open_plugin.h"

namespace {

// For example, 255 becomes "255 (0xff)"; the longest 32-bit ID takes 23 characters, which fits the
// buffer.
std::string idText(uint32_t id)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u (0x%x)", id, id);
    return text;
}

std::string stepsText(int32_t steps)
{
    return steps == 0 ? "continuous" : std::to_string(steps);
}

using TableRow = std::vector<std::string>;

// The cells follow the order of the headings in listParameters; change both together.
TableRow rowOf(const EffectParameter& p)
{
    return {idText(p.id), p.title, p.unit, numberText(p.lowest) + " to " + numberText(p.highest),
            numberText(p.defaultPlain), stepsText(p.steps)};
}

// The rows in columns two blanks apart, each as wide as its widest text.
void printColumns(const std::vector<TableRow>& rows, std::FILE* out)
{
    // The first row sets the number of columns, so rows must not be empty and no row may be longer
    // than the first.
    std::vector<size_t> widths(rows.front().size(), 0);
    for (const TableRow& row : rows) {
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    for (const TableRow& row : rows) {
        std::string line;
        // The last cell gets no padding, so lines end without blanks.
        for (size_t c = 0; c < row.size(); ++c)
            line += row[c] + (c + 1 < row.size() ? std::string(widths[c] - row[c].size() + 2, ' ') : "");
        std::fprintf(out, "%s\n", line.c_str());
    }
}

}  // namespace

int listParameters(const ParamsCommand& command, std::FILE* out)
{
    const OpenPlugin plugin(command.plugin, command.format);
    std::fprintf(out, "%s\n", plugin.aboutLine().c_str());
    std::vector<TableRow> rows{{"ID", "Title", "Unit", "Range", "Default", "Steps"}};
    for (const EffectParameter& p : plugin.parameters())
        rows.push_back(rowOf(p));
    printColumns(rows, out);
    return 0;
}
