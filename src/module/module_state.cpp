/*
 * Holds the entry count and directory strings, constant-initialised before any entry runs.
 */
#include "module/module_state.h"

int32 refs = 0;
char* bindir = nullptr;
char* datadir = nullptr;
