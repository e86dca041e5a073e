// Writes the bundle's Contents/Resources/moduleinfo.json: the module's classes as
// its factory describes them, for hosts that learn them without loading the
// module. Every value comes from factory_data.h, the data the factory serves.
//
// The build runs this program on the build machine, whatever system the module
// is built for, so it is compiled with the build machine's own compiler.
//
//   write_moduleinfo NAME FILE    NAME: the bundle's name without ".vst3"
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "module/factory_data.h"

// The file gives each identifier as it is written, in plain byte order on every
// system; the data holds the build machine's order.
static_assert(!kUidComByteOrder, "moduleinfo.json is written on a machine that stores identifiers in plain order");

// Factory flags the file has a key for; any other flag it could not state.
static_assert((dataFactoryFlags & ~(kFactoryFlagUnicode | kFactoryFlagClassesDiscardable |
                                    kFactoryFlagComponentNonDiscardable)) == 0);

namespace {

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* boolean(bool value) { return value ? "true" : "false"; }

// 32 upper-case hexadecimal digits.
std::string hexCid(const Uid& cid)
{
    std::string out;
    for (char byte : cid.bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
        out += digits;
    }
    return out;
}

// The subcategories string split at each "|", as a JSON array.
std::string subCategoryList(std::string_view subCategories)
{
    std::string out = "[";
    for (std::size_t start = 0;;) {
        std::size_t bar = subCategories.find('|', start);
        out += quoted(subCategories.substr(start, bar - start));
        if (bar == std::string_view::npos)
            break;
        out += ", ";
        start = bar + 1;
    }
    return out + "]";
}

std::string factoryInfo()
{
    return std::string("  \"Factory Info\": {\n") +
           "    \"Vendor\": " + quoted(dataVendor) + ",\n" +
           "    \"URL\": " + quoted(dataUrl) + ",\n" +
           "    \"E-Mail\": " + quoted(dataEmail) + ",\n" +
           "    \"Flags\": {\n" +
           "      \"Unicode\": " + boolean(dataFactoryFlags & kFactoryFlagUnicode) + ",\n" +
           "      \"Classes Discardable\": " + boolean(dataFactoryFlags & kFactoryFlagClassesDiscardable) + ",\n" +
           "      \"Component Non Discardable\": " +
           boolean(dataFactoryFlags & kFactoryFlagComponentNonDiscardable) + "\n" +
           "    }\n" +
           "  },\n";
}

// One class as getClassInfo2 reports it; the editor snapshots are none, as the
// plug-in has no editor.
std::string classEntry(const ClassDescription& d)
{
    std::string out = "    {\n";
    out += "      \"CID\": " + quoted(hexCid(d.cid)) + ",\n";
    out += "      \"Category\": " + quoted(d.category) + ",\n";
    out += "      \"Name\": " + quoted(d.name) + ",\n";
    out += "      \"Vendor\": " + quoted(dataClassVendor) + ",\n";
    out += "      \"Version\": " + quoted(dataProductVersion) + ",\n";
    out += "      \"SDKVersion\": " + quoted(dataVST3SDKVersion) + ",\n";
    if (*d.subCategories != '\0')
        out += "      \"Sub Categories\": " + subCategoryList(d.subCategories) + ",\n";
    out += "      \"Class Flags\": " + std::to_string(d.classFlags) + ",\n";
    out += "      \"Cardinality\": " + std::to_string(d.cardinality) + ",\n";
    out += "      \"Snapshots\": []\n";
    return out + "    }";
}

std::string moduleInfo(std::string_view name)
{
    std::string out = "{\n";
    out += "  \"Name\": " + quoted(name) + ",\n";
    out += "  \"Version\": " + quoted(dataProductVersion) + ",\n";
    out += factoryInfo();
    out += "  \"Classes\": [\n";
    for (int32 index = 0; index < dataClassCount; ++index)
        out += classEntry(dataClasses[index]) + (index + 1 < dataClassCount ? ",\n" : "\n");
    return out + "  ]\n}\n";
}

// Writes the whole text or nothing: a partial file is removed.
bool writeFile(const char* path, const std::string& text)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        int error = errno;
        std::remove(path);
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_moduleinfo NAME FILE\n");
        return 2;
    }
    if (!writeFile(argv[2], moduleInfo(argv[1]))) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
