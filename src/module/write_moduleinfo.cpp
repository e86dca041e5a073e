// Writes the bundle's Contents/Resources/moduleinfo.json: the module's classes as
// a host reads them from its factory, for hosts that learn them without loading
// the module. Every value comes from factory_data.h, the data the factory serves.
//
// A host reads each class through getClassInfoUnicode, since the factory offers
// IPluginFactory3, and gives a class whose vendor is empty the factory's vendor.
// So the file holds the UTF-16 record's texts (converted to UTF-8), not the 8-bit
// record's, which differ in the SDK version, and the vendor "Corvanel" for each
// class. A host that trusts the file then shows what one that loads the module
// shows.
//
// The build runs this program on the build machine, whatever system the module
// is built for, so it is compiled with the build machine's own compiler. The
// JSON text is nlohmann-json's, which quotes every string and refuses text that
// is not UTF-8.
//
//   write_moduleinfo NAME FILE    NAME: the bundle's name without ".vst3"
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "module/factory_data.h"
#include "quillmere/utf16.h"

// The file gives each identifier as it is written, in plain byte order on every
// system; the data holds the build machine's order.
static_assert(!kUidComByteOrder, "write moduleinfo.json on a build machine that stores identifiers in plain order");

// Factory flags the file has a key for; any other flag it could not state.
static_assert((dataFactoryFlags & ~(kFactoryFlagUnicode | kFactoryFlagClassesDiscardable |
                                    kFactoryFlagComponentNonDiscardable)) == 0);

// A host shows each class with the factory's vendor, as the UTF-16 record it reads
// names none: factory_object.cpp writes that field empty, and holds the class
// records' vendor to the same.
static_assert(*dataClassVendor == '\0', "the class records name no vendor of their own");

namespace {

// The keys in the order hosts and the standard's tools write them.
using Json = nlohmann::ordered_json;

// The UTF-8 form of a UTF-16 text that ends at its first zero unit, through the
// project's one conversion; a unit sequence that is not UTF-16 (a lone
// surrogate) is an error, never passed on.
std::string utf8Of(const char16 (&text)[64])
{
    char out[utf8Capacity(64)];
    bool whole = false;
    const std::size_t length = utf8Into(out, text, 64, whole);
    if (!whole)
        throw std::runtime_error("a text of the class records is not UTF-16");
    return std::string(out, length);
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

// The subcategories string split at each "|".
Json subCategoryList(std::string_view subCategories)
{
    Json list = Json::array();
    for (std::size_t start = 0;;) {
        const std::size_t bar = subCategories.find('|', start);
        list.push_back(subCategories.substr(start, bar - start));
        if (bar == std::string_view::npos)
            return list;
        start = bar + 1;
    }
}

// What getFactoryInfo reports.
Json factoryInfo()
{
    return {
        {"Vendor", dataVendor},
        {"URL", dataUrl},
        {"E-Mail", dataEmail},
        {"Flags",
         {
             {"Unicode", (dataFactoryFlags & kFactoryFlagUnicode) != 0},
             {"Classes Discardable", (dataFactoryFlags & kFactoryFlagClassesDiscardable) != 0},
             {"Component Non Discardable", (dataFactoryFlags & kFactoryFlagComponentNonDiscardable) != 0},
         }},
    };
}

// One class as a host reads it: getClassInfoUnicode's record, with the
// factory's vendor for the empty one. The subcategories are left out when there
// are none; the editor snapshots are none, as the plug-in has no editor.
Json classEntry(const ClassDescription& d)
{
    Json entry = {
        {"CID", hexCid(d.cid)},
        {"Category", d.category},
        {"Name", utf8Of(d.nameW)},
        {"Vendor", dataVendor},
        {"Version", utf8Of(dataProductVersionW)},
        {"SDKVersion", utf8Of(dataVST3SDKVersionW)},
    };
    if (*d.subCategories != '\0')
        entry["Sub Categories"] = subCategoryList(d.subCategories);
    entry["Class Flags"] = d.classFlags;
    entry["Cardinality"] = d.cardinality;
    entry["Snapshots"] = Json::array();
    return entry;
}

std::string moduleInfo(std::string_view name)
{
    Json classes = Json::array();
    for (const ClassDescription& d : dataClasses)
        classes.push_back(classEntry(d));
    const Json info = {
        {"Name", name},
        {"Version", dataProductVersion},
        {"Factory Info", factoryInfo()},
        {"Classes", classes},
    };
    return info.dump(2) + "\n";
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
    std::string text;
    try {
        text = moduleInfo(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_moduleinfo: %s: %s\n", argv[2], error.what());
        return 1;
    }
    if (!writeFile(argv[2], text)) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
