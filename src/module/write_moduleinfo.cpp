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
static_assert(!kUidComByteOrder, "write moduleinfo.json on a build machine that stores identifiers in plain order");

// Factory flags the file has a key for; any other flag it could not state.
static_assert((dataFactoryFlags & ~(kFactoryFlagUnicode | kFactoryFlagClassesDiscardable |
                                    kFactoryFlagComponentNonDiscardable)) == 0);

namespace {

// A JSON string: quotes and backslashes escaped, control characters as \u
// escapes, every other byte (UTF-8 text) as it is.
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

const char* boolean(int flag) { return flag != 0 ? "true" : "false"; }

// One "key": value line of an object at the given depth; all but the last end
// with a comma.
std::string member(int depth, std::string_view key, std::string_view value, bool last = false)
{
    return std::string(2 * depth, ' ') + quoted(key) + ": " + std::string(value) + (last ? "\n" : ",\n");
}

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

// The subcategories string split at each "|", as an array.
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

// What getFactoryInfo reports.
std::string factoryInfo()
{
    std::string flags = "{\n";
    flags += member(3, "Unicode", boolean(dataFactoryFlags & kFactoryFlagUnicode));
    flags += member(3, "Classes Discardable", boolean(dataFactoryFlags & kFactoryFlagClassesDiscardable));
    flags += member(3, "Component Non Discardable",
                    boolean(dataFactoryFlags & kFactoryFlagComponentNonDiscardable), true);
    flags += "    }";

    std::string out = "{\n";
    out += member(2, "Vendor", quoted(dataVendor));
    out += member(2, "URL", quoted(dataUrl));
    out += member(2, "E-Mail", quoted(dataEmail));
    out += member(2, "Flags", flags, true);
    return out + "  }";
}

// One class as getClassInfo2 reports it. The subcategories are left out when
// there are none; the editor snapshots are none, as the plug-in has no editor.
std::string classEntry(const ClassDescription& d)
{
    std::string out = "    {\n";
    out += member(3, "CID", quoted(hexCid(d.cid)));
    out += member(3, "Category", quoted(d.category));
    out += member(3, "Name", quoted(d.name));
    out += member(3, "Vendor", quoted(dataClassVendor));
    out += member(3, "Version", quoted(dataProductVersion));
    out += member(3, "SDKVersion", quoted(dataVST3SDKVersion));
    if (*d.subCategories != '\0')
        out += member(3, "Sub Categories", subCategoryList(d.subCategories));
    out += member(3, "Class Flags", std::to_string(d.classFlags));
    out += member(3, "Cardinality", std::to_string(d.cardinality));
    out += member(3, "Snapshots", "[]", true);
    return out + "    }";
}

std::string moduleInfo(std::string_view name)
{
    std::string classes = "[\n";
    for (int32 index = 0; index < dataClassCount; ++index)
        classes += classEntry(dataClasses[index]) + (index + 1 < dataClassCount ? ",\n" : "\n");
    classes += "  ]";

    std::string out = "{\n";
    out += member(1, "Name", quoted(name));
    out += member(1, "Version", quoted(dataProductVersion));
    out += member(1, "Factory Info", factoryInfo());
    out += member(1, "Classes", classes, true);
    return out + "}\n";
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
