// `response`: the curves from --set and --stage, measured and written (and
// drawn) by response.h.
#pragma once

#include "options.h"

// Returns 0 once the table (and the plot) is written; throws a Failure naming
// what failed.
int drawResponse(ResponseCommand& command);
