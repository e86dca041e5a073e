// Checks of option values that the commands' parsers share.
#pragma once

#include <CLI/CLI.hpp>

#include <iterator>
#include <string>
#include <vector>

#include "plugin/plugin_places.h"

// A check of the value that adds nothing to the option's name in the help (N,
// not N:INT in [1 - 1048576]): the help's words give the limits.
inline CLI::Validator bare(CLI::Validator check)
{
    check.description("");
    return check;
}

// --plugin-format's value: one of placedFormats, in any case.
inline CLI::Validator placedFormatName()
{
    return bare(CLI::IsMember(std::vector<std::string>(std::begin(placedFormats), std::end(placedFormats)),
                              CLI::ignore_case));
}
