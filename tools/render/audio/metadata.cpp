#include "audio/metadata.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

// libsndfile's texts, with the Vorbis comment key and the LIST INFO name it
// reads each from (and writes it as), and how the closing line names it.
struct TextKind {
    int kind;
    const char* vorbisKey;
    const char* infoName;  // null: a WAV has none for it
    const char* name;
};

constexpr TextKind textKinds[] = {
    {SF_STR_TITLE, "TITLE", "INAM", "title"},       {SF_STR_COPYRIGHT, "COPYRIGHT", "ICOP", "copyright"},
    {SF_STR_SOFTWARE, "SOFTWARE", "ISFT", "software"}, {SF_STR_ARTIST, "ARTIST", "IART", "artist"},
    {SF_STR_COMMENT, "COMMENT", "ICMT", "comment"}, {SF_STR_DATE, "DATE", "ICRD", "date"},
    {SF_STR_ALBUM, "ALBUM", "IPRD", "album"},       {SF_STR_LICENSE, "LICENSE", nullptr, "license"},
    {SF_STR_TRACKNUMBER, "TRACKNUMBER", "ITRK", "track number"}, {SF_STR_GENRE, "GENRE", "IGNR", "genre"},
};

// The chunks libsndfile hands over as one record each: how to get and set it
// (0: libsndfile cannot write it), room for the record (for the longest texts
// of the broadcast info), and the size of a record as read, which is what
// libsndfile takes back.
struct Chunk {
    const char* name;
    std::vector<unsigned char> Metadata::*bytes;
    int get, set;
    size_t room;
    size_t (*size)(const unsigned char* record);
};

using BroadcastRecord = SF_BROADCAST_INFO_VAR(16384);

// A record whose last field is texts of a size it gives.
template <class Record, uint32_t Record::*textSize, size_t textsAt>
size_t withTexts(const unsigned char* bytes)
{
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    return textsAt + record.*textSize;
}

template <class Record>
size_t whole(const unsigned char*)
{
    return sizeof(Record);
}

const Chunk chunks[] = {
    {"the broadcast info", &Metadata::broadcast, SFC_GET_BROADCAST_INFO, SFC_SET_BROADCAST_INFO, sizeof(BroadcastRecord),
     withTexts<BroadcastRecord, &BroadcastRecord::coding_history_size, offsetof(BroadcastRecord, coding_history)>},
    {"the instrument", &Metadata::instrument, SFC_GET_INSTRUMENT, SFC_SET_INSTRUMENT, sizeof(SF_INSTRUMENT),
     whole<SF_INSTRUMENT>},
    {"the loop info", &Metadata::loop, SFC_GET_LOOP_INFO, 0, sizeof(SF_LOOP_INFO), whole<SF_LOOP_INFO>},
};

// A WAV's chunks that are carried as they are into a WAV or RF64 output:
// what they hold needs no change for other samples. libsndfile reads the cart
// chunk into a record as well, but writes it back changed (its texts padded,
// a line end added), and into no extensible WAV.
struct RawKind {
    const char* name;
    const char* listType;  // a LIST's own type ("adtl"); null for any chunk of the name
    const char* told;      // how the closing line names it; null: told as texts
};

constexpr RawKind rawKinds[] = {
    {"LIST", "adtl", "the cue labels and notes (LIST adtl)"},
    {"LIST", "INFO", nullptr},
    {"LIST", nullptr, nullptr},  // of another type: named by it
    {"iXML", nullptr, "the iXML chunk"},
    {"cart", nullptr, "the cart chunk"},
    {"axml", nullptr, "the axml chunk"},
    {"_PMX", nullptr, "the XMP packet"},
    {"ID3 ", nullptr, "the ID3 tag"},
    {"id3 ", nullptr, "the ID3 tag"},
};

bool isRiff(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

std::string listType(const RiffChunk& chunk)
{
    return chunk.name == "LIST" && chunk.bytes.size() >= 4 ? std::string(chunk.bytes.begin(), chunk.bytes.begin() + 4)
                                                           : std::string();
}

const RawKind& kindOf(const RiffChunk& chunk)
{
    const std::string type = listType(chunk);
    for (const RawKind& kind : rawKinds) {
        if (chunk.name == kind.name && (kind.listType == nullptr || type == kind.listType))
            return kind;
    }
    return rawKinds[0];  // not reached: only the kinds above are read
}

uint32_t sizeAt(const std::vector<unsigned char>& bytes, size_t at)
{
    uint32_t size = 0;
    for (size_t i = 0; i < 4; ++i)
        size |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return size;
}

// Where a LIST's subchunks begin, after its type: each a 4-byte name, a
// 4-byte size and that many bytes, padded to an even count.
std::vector<size_t> subchunksOf(const std::vector<unsigned char>& list)
{
    std::vector<size_t> starts;
    for (size_t at = 4; at + 8 <= list.size();) {
        starts.push_back(at);
        const uint32_t size = sizeAt(list, at + 4);
        at += 8 + size + (size & 1);
    }
    return starts;
}

std::vector<std::string> subchunkNames(const std::vector<unsigned char>& list)
{
    std::vector<std::string> names;
    for (size_t at : subchunksOf(list))
        names.emplace_back(list.begin() + static_cast<long>(at), list.begin() + static_cast<long>(at) + 4);
    return names;
}

// libsndfile writes a chunk's size rounded up to a multiple of 4, the bytes
// padded with zeros; a LIST INFO so padded by 2 it reads back wrong (the
// padding taken for the start of another text, and the chunks after it lost).
// Such a LIST's last text takes the 2 bytes instead: zeros after the text,
// which end it as before.
std::vector<unsigned char> paddedForLibsndfile(const RiffChunk& chunk)
{
    std::vector<unsigned char> bytes = chunk.bytes;
    const std::vector<size_t> texts = subchunksOf(bytes);
    if (listType(chunk) != "INFO" || bytes.size() % 4 != 2 || texts.empty())
        return bytes;
    const size_t last = texts.back();
    const uint32_t size = sizeAt(bytes, last + 4) + 2;
    for (size_t i = 0; i < 4; ++i)
        bytes[last + 4 + i] = static_cast<unsigned char>((size >> (8 * i)) & 0xff);
    bytes.insert(bytes.end(), 2, 0);
    return bytes;
}

// Two chunks' bytes as the same, but for the zeros libsndfile pads with.
bool sameBytes(std::vector<unsigned char> a, std::vector<unsigned char> b)
{
    while (!a.empty() && a.back() == 0)
        a.pop_back();
    while (!b.empty() && b.back() == 0)
        b.pop_back();
    return a == b;
}

std::vector<RiffChunk> riffChunksOf(SNDFILE* file)
{
    std::vector<RiffChunk> found;
    const char* names[] = {"LIST", "iXML", "cart", "axml", "_PMX", "ID3 ", "id3 "};
    for (const char* name : names) {
        SF_CHUNK_INFO wanted{};
        std::strcpy(wanted.id, name);
        wanted.id_size = 4;
        for (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, &wanted); it != nullptr; it = sf_next_chunk_iterator(it)) {
            SF_CHUNK_INFO chunk{};
            if (sf_get_chunk_size(it, &chunk) != SF_ERR_NO_ERROR)
                continue;
            RiffChunk raw{name, std::vector<unsigned char>(chunk.datalen)};
            chunk.data = raw.bytes.data();
            if (sf_get_chunk_data(it, &chunk) == SF_ERR_NO_ERROR)
                found.push_back(std::move(raw));
        }
    }
    return found;
}

// The cue points as libsndfile's record of them: a count, then the points.
std::vector<unsigned char> cuesOf(SNDFILE* file)
{
    uint32_t count = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count) != SF_TRUE || count == 0)
        return {};
    std::vector<unsigned char> record(sizeof(uint32_t) + count * sizeof(SF_CUE_POINT));
    if (sf_command(file, SFC_GET_CUE, record.data(), static_cast<int>(record.size())) != SF_TRUE)
        return {};
    return record;
}

bool hasText(const Metadata& m, int kind)
{
    return std::any_of(m.texts.begin(), m.texts.end(), [&](const auto& t) { return t.first == kind; });
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Of names (Vorbis keys, LIST INFO names), those the output kept: each
// libsndfile takes as one of its texts (the first of a kind), where kept has
// that text. The others, as written.
template <class KindOf>
std::vector<std::string> namesNotTaken(const std::vector<std::string>& names, const Metadata& kept, KindOf kindOf)
{
    std::vector<std::string> lost;
    std::vector<int> seen;
    for (const std::string& name : names) {
        const int kind = kindOf(name);
        const bool first = std::find(seen.begin(), seen.end(), kind) == seen.end();
        seen.push_back(kind);
        if (kind == 0 || !first || !hasText(kept, kind))
            lost.push_back(name);
    }
    return lost;
}

std::string listed(const std::string& what, const std::vector<std::string>& names)
{
    std::string text = what;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? " " : ", ") + names[i];
    return text;
}

const RiffChunk* rawInfo(const Metadata& m)
{
    for (const RiffChunk& chunk : m.chunks) {
        if (listType(chunk) == "INFO")
            return &chunk;
    }
    return nullptr;
}

bool keeps(const Metadata& kept, const RiffChunk& chunk)
{
    const std::vector<unsigned char> padded = paddedForLibsndfile(chunk);
    return std::any_of(kept.chunks.begin(), kept.chunks.end(), [&](const RiffChunk& k) {
        return k.name == chunk.name && (sameBytes(k.bytes, chunk.bytes) || sameBytes(k.bytes, padded));
    });
}

// The texts the output lost, named in the terms of where they came from.
void textsLost(const Metadata& wanted, const Metadata& kept, std::vector<std::string>& lost)
{
    if (wanted.flac.read) {
        std::vector<std::string> comments;
        if (kept.flac.read) {
            std::vector<std::string> there = kept.flac.comments;
            for (const std::string& c : wanted.flac.comments) {
                const auto at = std::find(there.begin(), there.end(), c);
                if (at != there.end())
                    there.erase(at);
                else
                    comments.push_back(c.substr(0, c.find('=')));
            }
        } else {
            std::vector<std::string> keys;
            for (const std::string& c : wanted.flac.comments)
                keys.push_back(c.substr(0, c.find('=')));
            comments = namesNotTaken(keys, kept, [](const std::string& key) {
                for (const TextKind& t : textKinds) {
                    if (upper(key) == t.vorbisKey)
                        return t.kind;
                }
                return 0;
            });
        }
        if (!comments.empty())
            lost.push_back(listed("the Vorbis comments", comments));
        return;
    }
    if (const RiffChunk* info = rawInfo(wanted)) {
        if (keeps(kept, *info))
            return;
        const std::vector<std::string> names = namesNotTaken(subchunkNames(info->bytes), kept, [](const std::string& n) {
            for (const TextKind& t : textKinds) {
                if (t.infoName != nullptr && n == t.infoName)
                    return t.kind;
            }
            return 0;
        });
        if (!names.empty())
            lost.push_back(listed("the texts", names));
        return;
    }
    std::vector<std::string> names;
    for (const auto& [kind, text] : wanted.texts) {
        if (!hasText(kept, kind)) {
            for (const TextKind& t : textKinds) {
                if (t.kind == kind)
                    names.push_back(t.name);
            }
        }
    }
    if (!names.empty())
        lost.push_back(listed("the texts", names));
}

}  // namespace

Metadata readMetadata(SNDFILE* file, const SF_INFO& info, const InputBytes& input)
{
    Metadata m;
    for (const TextKind& t : textKinds) {
        if (const char* text = sf_get_string(file, t.kind))
            m.texts.emplace_back(t.kind, text);
    }
    m.channelMap.resize(static_cast<size_t>(info.channels));
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, m.channelMap.data(), static_cast<int>(m.channelMap.size() * sizeof(int))) != SF_TRUE)
        m.channelMap.clear();
    for (const Chunk& chunk : chunks) {
        std::vector<unsigned char> record(chunk.room);
        if (sf_command(file, chunk.get, record.data(), static_cast<int>(record.size())) == SF_TRUE) {
            record.resize(std::min(record.size(), chunk.size(record.data())));
            m.*chunk.bytes = std::move(record);
        }
    }
    m.cues = cuesOf(file);
    std::vector<double> peaks(static_cast<size_t>(info.channels));
    m.peaks = sf_command(file, SFC_GET_MAX_ALL_CHANNELS, peaks.data(), static_cast<int>(peaks.size() * sizeof(double))) == SF_TRUE;
    if (isRiff(info.format))
        m.chunks = riffChunksOf(file);
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        m.flac = readFlacBlocks(input);
    return m;
}

Metadata writeMetadata(SNDFILE* file, const Metadata& m, int format, bool stream)
{
    Metadata handed;
    // A WAV's chunks go into a WAV as they are; its LIST INFO holds its texts,
    // with their own keys, so libsndfile writes none of its own.
    const bool rawTexts = isRiff(format) && rawInfo(m) != nullptr;
    if (isRiff(format)) {
        handed.chunks.reserve(m.chunks.size());
        for (const RiffChunk& chunk : m.chunks) {
            handed.chunks.push_back({chunk.name, paddedForLibsndfile(chunk)});
            SF_CHUNK_INFO info{};
            std::strncpy(info.id, chunk.name.c_str(), sizeof info.id - 1);
            info.id_size = 4;
            info.data = handed.chunks.back().bytes.data();  // which libsndfile reads when it writes the header
            info.datalen = static_cast<unsigned>(handed.chunks.back().bytes.size());
            if (sf_set_chunk(file, &info) != SF_ERR_NO_ERROR)
                handed.chunks.pop_back();
        }
    }
    for (const auto& [kind, text] : m.texts) {
        if (rawTexts || sf_set_string(file, kind, text.c_str()) == 0)  // a format without room for it keeps none
            handed.texts.emplace_back(kind, text);
    }
    if (!m.channelMap.empty() && sf_command(file, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(m.channelMap.data()),
                                            static_cast<int>(m.channelMap.size() * sizeof(int))) == SF_TRUE)
        handed.channelMap = m.channelMap;
    for (const Chunk& chunk : chunks) {
        std::vector<unsigned char> record = m.*chunk.bytes;
        if (chunk.set != 0 && !record.empty() && sf_command(file, chunk.set, record.data(), static_cast<int>(record.size())) == SF_TRUE)
            handed.*chunk.bytes = m.*chunk.bytes;
    }
    if (!m.cues.empty()) {
        std::vector<unsigned char> record = m.cues;
        if (sf_command(file, SFC_SET_CUE, record.data(), static_cast<int>(record.size())) == SF_TRUE)
            handed.cues = m.cues;
    }
    handed.peaks = m.peaks && !stream;
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, handed.peaks ? SF_TRUE : SF_FALSE);
    return handed;
}

std::vector<std::string> notKept(const Metadata& wanted, const Metadata& kept)
{
    std::vector<std::string> lost;
    textsLost(wanted, kept, lost);
    if (!wanted.channelMap.empty() && kept.channelMap != wanted.channelMap)
        lost.push_back("the channel map");
    for (const Chunk& chunk : chunks) {
        if (!(wanted.*chunk.bytes).empty() && (chunk.set == 0 || (kept.*chunk.bytes).empty()))
            lost.push_back(chunk.name);
    }
    if (!wanted.cues.empty() && kept.cues.empty())
        lost.push_back("the cue points");
    for (const RiffChunk& chunk : wanted.chunks) {
        const RawKind& kind = kindOf(chunk);
        if (listType(chunk) == "INFO" || keeps(kept, chunk))
            continue;
        lost.push_back(kind.told != nullptr ? kind.told : "the LIST " + listType(chunk) + " chunk");
    }
    if (wanted.peaks && !kept.peaks)
        lost.push_back("the PEAK chunk");
    const size_t pictures = wanted.flac.pictures.size(), there = std::min(pictures, kept.flac.pictures.size());
    if (pictures - there == 1)
        lost.push_back(pictures == 1 ? "the picture" : "a picture");
    else if (pictures > there)
        lost.push_back(std::to_string(pictures - there) + " pictures");
    return lost;
}
