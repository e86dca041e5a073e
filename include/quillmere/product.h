// What the plug-in is called and who makes it: the same words in every format's
// description of it. Macros, so that the UTF-16 records can take them as
// literals too (u"" QM_PRODUCT_NAME).
#pragma once

#define QM_PRODUCT_NAME "Lumivarden notch filter example"
#define QM_VENDOR "Corvanel"
#define QM_VENDOR_URL "https://corvanel.example"
