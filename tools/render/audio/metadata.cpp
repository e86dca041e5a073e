#include "audio/metadata.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr int textKinds[] = {SF_STR_TITLE,   SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_ARTIST,      SF_STR_COMMENT,
                             SF_STR_DATE,    SF_STR_ALBUM,     SF_STR_LICENSE,  SF_STR_TRACKNUMBER, SF_STR_GENRE};

// The chunks libsndfile hands over as one record each: how to get and set it
// (0: libsndfile cannot write it), room for the record (for the longest texts
// of the broadcast info and the cart chunk), and the size of a record as read,
// which is what libsndfile takes back.
struct Chunk {
    const char* name;
    std::vector<unsigned char> Metadata::*bytes;
    int get, set;
    size_t room;
    size_t (*size)(const unsigned char* record);
};

using BroadcastRecord = SF_BROADCAST_INFO_VAR(16384);
using CartRecord = SF_CART_INFO_VAR(16384);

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
    {"the cart chunk", &Metadata::cart, SFC_GET_CART_INFO, SFC_SET_CART_INFO, sizeof(CartRecord),
     withTexts<CartRecord, &CartRecord::tag_text_size, offsetof(CartRecord, tag_text)>},
    {"the instrument", &Metadata::instrument, SFC_GET_INSTRUMENT, SFC_SET_INSTRUMENT, sizeof(SF_INSTRUMENT),
     whole<SF_INSTRUMENT>},
    {"the loop info", &Metadata::loop, SFC_GET_LOOP_INFO, 0, sizeof(SF_LOOP_INFO), whole<SF_LOOP_INFO>},
};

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

}  // namespace

Metadata readMetadata(SNDFILE* file, int channels)
{
    Metadata m;
    for (int kind : textKinds) {
        if (const char* text = sf_get_string(file, kind))
            m.texts.emplace_back(kind, text);
    }
    m.channelMap.resize(static_cast<size_t>(channels));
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
    std::vector<double> peaks(static_cast<size_t>(channels));
    m.peaks = sf_command(file, SFC_GET_MAX_ALL_CHANNELS, peaks.data(), static_cast<int>(peaks.size() * sizeof(double))) == SF_TRUE;
    return m;
}

void writeMetadata(SNDFILE* file, const Metadata& m, bool stream)
{
    for (const auto& [kind, text] : m.texts)
        sf_set_string(file, kind, text.c_str());  // a format without room for it keeps none
    if (!m.channelMap.empty())
        sf_command(file, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(m.channelMap.data()),
                   static_cast<int>(m.channelMap.size() * sizeof(int)));
    for (const Chunk& chunk : chunks) {
        std::vector<unsigned char> record = m.*chunk.bytes;
        if (chunk.set != 0 && !record.empty())
            sf_command(file, chunk.set, record.data(), static_cast<int>(record.size()));
    }
    if (!m.cues.empty()) {
        std::vector<unsigned char> record = m.cues;
        sf_command(file, SFC_SET_CUE, record.data(), static_cast<int>(record.size()));
    }
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, m.peaks && !stream ? SF_TRUE : SF_FALSE);
}

std::vector<std::string> notKept(const Metadata& wanted, const Metadata& kept)
{
    std::vector<std::string> lost;
    if (wanted.texts.size() > kept.texts.size())
        lost.push_back(kept.texts.empty() ? "the texts" : "some texts");
    if (!wanted.channelMap.empty() && kept.channelMap != wanted.channelMap)
        lost.push_back("the channel map");
    for (const Chunk& chunk : chunks) {
        if (!(wanted.*chunk.bytes).empty() && (chunk.set == 0 || (kept.*chunk.bytes).empty()))
            lost.push_back(chunk.name);
    }
    if (!wanted.cues.empty() && kept.cues.empty())
        lost.push_back("the cue points");
    if (wanted.peaks && !kept.peaks)
        lost.push_back("the PEAK chunk");
    return lost;
}
