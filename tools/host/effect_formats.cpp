// The plug-in formats this host loads, as data: a row names the extension a
// format's bundles or files carry, and the function that opens one. A format is
// added by its own files and one row here.
#include <filesystem>

#include "host/clap_effect.h"
#include "host/effect.h"
#include "host/vst3_effect.h"
#if QM_HOST_LV2
#include "host/lv2_effect.h"
#endif

namespace {

struct EffectFormat {
    const char* extension;  // of the bundle directory or the file
    std::unique_ptr<Effect> (*open)(const std::string& path, std::string& error);
};

// A path whose extension names no format is opened by the first row: a VST3
// module file named as its system names libraries (quillmere.so), as hosts and
// this tool have always taken one.
constexpr EffectFormat formats[] = {
    {".vst3", openVst3Effect},
    {".clap", openClapEffect},
#if QM_HOST_LV2
    {".lv2", openLv2Effect},  // where the host library has lilv: the native Linux builds
#endif
};

// The extension of the path's last component, a directory's given with or
// without a trailing separator.
std::string extensionOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return (p.has_filename() ? p : p.parent_path()).extension().string();
}

}  // namespace

std::unique_ptr<Effect> openEffect(const std::string& path, std::string& error)
{
    const std::string extension = extensionOf(path);
    for (const EffectFormat& format : formats) {
        if (extension == format.extension)
            return format.open(path, error);
    }
    return formats[0].open(path, error);
}
