// `response`: the curves from --set, --notch and --stage, measured and written
// (and drawn) by measure/response.h.
#pragma once

#include "commands/options.h"

// Checks what it can before any work (the outputs, the plot's format, the
// rate), then returns writeResponse's status; throws a Failure naming what
// failed when nothing is written.
int drawResponse(ResponseCommand& command);
