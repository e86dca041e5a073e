// One include, compiled with the include path of one subsystem (CMakeLists.txt
// names the header and the subsystem): it must fail to build.
#include QM_PROBE_HEADER
