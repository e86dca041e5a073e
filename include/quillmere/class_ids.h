// The two classes this module defines, as the factory describes them and as the
// processor names its controller: below both, so that neither reaches into the
// other for them.
#pragma once

#include "vst3/base.h"

// The audio processor component.
inline constexpr Uid dataPluginCID = makeUid(0xCB433B8C, 0x50014E06, 0x963C1D78, 0x05D8D5BE);
// Its edit controller.
inline constexpr Uid dataControllerCID = makeUid(0xFD99B4F2, 0x3DBF4447, 0xBEA68858, 0xAB8FC35D);
