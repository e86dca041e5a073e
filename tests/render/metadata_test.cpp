// quillmere-render carries what an input holds beside its samples: a FLAC's
// Vorbis comments with their keys as written and its pictures, a WAV's cue
// labels and notes (LIST adtl), its texts (LIST INFO), iXML and cart chunks;
// and where the output's container, or a stream's header that goes out first,
// cannot keep one, the closing line names it.
#include <FLAC/metadata.h>

#include <cstring>
#include <string>
#include <vector>

#include "tool_test.h"

namespace {

constexpr int rate = 48000;

// A picture block's content.
struct Picture {
    int type = 0;
    std::string mime, description, data;
    bool operator==(const Picture&) const = default;
};

struct FlacBlocks {
    std::vector<std::string> comments;  // "KEY=value", as written
    std::vector<Picture> pictures;
};

FlacBlocks flacBlocksOf(const std::string& path)
{
    FlacBlocks blocks;
    FLAC__Metadata_Chain* chain = FLAC__metadata_chain_new();
    if (FLAC__metadata_chain_read(chain, path.c_str())) {
        FLAC__Metadata_Iterator* it = FLAC__metadata_iterator_new();
        FLAC__metadata_iterator_init(it, chain);
        do {
            const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(it);
            if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
                const auto& vc = block->data.vorbis_comment;
                for (FLAC__uint32 i = 0; i < vc.num_comments; ++i)
                    blocks.comments.emplace_back(reinterpret_cast<const char*>(vc.comments[i].entry), vc.comments[i].length);
            } else if (block->type == FLAC__METADATA_TYPE_PICTURE) {
                const auto& p = block->data.picture;
                blocks.pictures.push_back({static_cast<int>(p.type), p.mime_type,
                                           reinterpret_cast<const char*>(p.description),
                                           std::string(reinterpret_cast<const char*>(p.data), p.data_length)});
            }
        } while (FLAC__metadata_iterator_next(it));
        FLAC__metadata_iterator_delete(it);
    }
    FLAC__metadata_chain_delete(chain);
    return blocks;
}

// Gives a FLAC file these comments (in place of libsndfile's) and pictures.
void setFlacBlocks(const std::string& path, const FlacBlocks& blocks)
{
    FLAC__Metadata_Chain* chain = FLAC__metadata_chain_new();
    ASSERT_TRUE(FLAC__metadata_chain_read(chain, path.c_str()));
    FLAC__Metadata_Iterator* it = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init(it, chain);
    while (FLAC__metadata_iterator_next(it)) {
        if (FLAC__metadata_iterator_get_block_type(it) == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            FLAC__metadata_iterator_delete_block(it, false);
            break;
        }
    }
    FLAC__metadata_iterator_init(it, chain);
    FLAC__StreamMetadata* comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    for (const std::string& c : blocks.comments) {
        const FLAC__StreamMetadata_VorbisComment_Entry entry{static_cast<FLAC__uint32>(c.size()),
                                                             reinterpret_cast<FLAC__byte*>(const_cast<char*>(c.data()))};
        ASSERT_TRUE(FLAC__metadata_object_vorbiscomment_append_comment(comments, entry, true));
    }
    ASSERT_TRUE(FLAC__metadata_iterator_insert_block_after(it, comments));
    for (const Picture& p : blocks.pictures) {
        FLAC__StreamMetadata* picture = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE);
        picture->data.picture.type = static_cast<FLAC__StreamMetadata_Picture_Type>(p.type);
        std::string mime = p.mime, description = p.description, data = p.data;
        FLAC__metadata_object_picture_set_mime_type(picture, mime.data(), true);
        FLAC__metadata_object_picture_set_description(picture, reinterpret_cast<FLAC__byte*>(description.data()), true);
        FLAC__metadata_object_picture_set_data(picture, reinterpret_cast<FLAC__byte*>(data.data()),
                                               static_cast<FLAC__uint32>(data.size()), true);
        ASSERT_TRUE(FLAC__metadata_iterator_insert_block_after(it, picture));
    }
    FLAC__metadata_iterator_delete(it);
    ASSERT_TRUE(FLAC__metadata_chain_write(chain, true, false));
    FLAC__metadata_chain_delete(chain);
}

// Fourteen comments as a tagger writes them (keys in its own case, one key
// twice, one of the tagger's own), and a cover.
const FlacBlocks tagged{
    {"TITLE=Hum take", "ARTIST=The Tests", "Artist=Its Second Artist", "ALBUM=Notches", "DATE=2024",
     "GENRE=Field recording", "TRACKNUMBER=3", "COMMENT=a comment", "DESCRIPTION=a description",
     "ORGANIZATION=Corvanel", "REPLAYGAIN_TRACK_GAIN=-3.20 dB", "ISRC=XX0000000001", "MyTagger_Rating=5",
     "LICENSE=CC0"},
    {{3, "image/png", "the cover", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(70000, '\x7f')}},
};
// What a FLAC written by libsndfile keeps of them: one comment of each key it
// knows.
const std::string taggedNotKept =
    "the Vorbis comments Artist, DESCRIPTION, ORGANIZATION, REPLAYGAIN_TRACK_GAIN, ISRC, MyTagger_Rating, the picture";

// A LIST's texts, each its name and its text (up to its first zero).
std::vector<std::pair<std::string, std::string>> textsIn(const std::string& list)
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (size_t at = 4; at + 8 <= list.size();) {
        uint32_t size = 0;
        for (size_t i = 0; i < 4; ++i)
            size |= static_cast<uint32_t>(static_cast<unsigned char>(list[at + 4 + i])) << (8 * i);
        const std::string body = list.substr(at + 8, size);
        texts.emplace_back(list.substr(at, 4), body.substr(0, body.find('\0')));
        at += 8 + size + (size & 1);
    }
    return texts;
}

// A WAV chunk's bytes, as libsndfile reads them; name a chunk's four letters.
// Of several chunks of one name (LIST), the one whose bytes begin so.
std::string chunkOf(const std::string& path, const char* name, const std::string& begins = "")
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    SF_CHUNK_INFO wanted{};
    std::strcpy(wanted.id, name);
    wanted.id_size = 4;
    std::string found;
    for (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, &wanted); it != nullptr; it = sf_next_chunk_iterator(it)) {
        SF_CHUNK_INFO chunk{};
        sf_get_chunk_size(it, &chunk);
        std::string bytes(chunk.datalen, '\0');
        chunk.data = bytes.data();
        sf_get_chunk_data(it, &chunk);
        if (bytes.rfind(begins, 0) == 0 && found.empty())
            found = bytes;
    }
    sf_close(file);
    // libsndfile pads what it writes to a multiple of 4 bytes with zeros.
    while (!found.empty() && found.back() == '\0')
        found.pop_back();
    return found;
}

// A RIFF chunk (or a LIST's subchunk): its name, its size, its bytes, padded
// to an even count.
std::string riffChunk(const std::string& name, const std::string& body)
{
    std::string chunk = name;
    for (int i = 0; i < 4; ++i)
        chunk += static_cast<char>((body.size() >> (8 * i)) & 0xff);
    return chunk + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string le32(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

std::string cueId(char id)
{
    return std::string(1, id) + std::string(3, '\0');
}

std::string withoutTrailingZeros(std::string bytes)
{
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    return bytes;
}

// A broadcast take as a field recorder writes it: two cue points with labels
// and a note (LIST adtl), texts of its own keys (LIST INFO), an iXML and a cart
// chunk. Each LIST holds 58 bytes: no multiple of 4, which libsndfile's own
// writer would round to, so the take is written here byte by byte.
const std::string adtl = "adtl" + riffChunk("labl", cueId(1) + std::string("one", 4)) +
                         riffChunk("labl", cueId(2) + std::string("other", 6)) +
                         riffChunk("note", cueId(1) + std::string("a note", 7));
const std::string info = "INFO" + riffChunk("INAM", std::string("Hum take", 9)) +
                         riffChunk("ISRC", std::string("XX0000000001", 13)) + riffChunk("IENG", std::string("Tests", 6));
const std::string ixml = "<?xml version=\"1.0\"?><BWFXML><IXML_VERSION>1.52</IXML_VERSION><PROJECT>hum</PROJECT></BWFXML>";
const std::string cart = "0101" + std::string("Carts title") + std::string(2037, ' ');

// The take, mono, of 4800 samples of bits bits (16: a plain fmt chunk; 24:
// the extensible one).
void writeBroadcastTake(const std::string& path, int bits)
{
    const uint32_t frameBytes = static_cast<uint32_t>(bits / 8);
    std::string fmt = std::string(bits == 16 ? "\x01\x00" : "\xfe\xff", 2) + std::string("\x01\x00", 2) + le32(rate) +
                      le32(rate * frameBytes) + static_cast<char>(frameBytes) + '\0' + static_cast<char>(bits) + '\0';
    if (bits != 16)
        fmt += std::string("\x16\x00", 2) + static_cast<char>(bits) + '\0' + le32(4) +
               std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    std::string cue = le32(2);
    for (uint32_t i = 0; i < 2; ++i)
        cue += le32(i + 1) + le32(100 + 800 * i) + "data" + le32(0) + le32(0) + le32(100 + 800 * i);
    std::string samples;
    for (int i = 0; i < 4800; ++i)
        samples += std::string(frameBytes - 1, '\0') + static_cast<char>(i % 7);
    const std::string body = "WAVE" + riffChunk("fmt ", fmt) + riffChunk("cue ", cue) + riffChunk("LIST", adtl) +
                             riffChunk("LIST", info) + riffChunk("iXML", ixml) + riffChunk("cart", cart) +
                             riffChunk("data", samples);
    std::ofstream(path, std::ios::binary) << riffChunk("RIFF", body);
}

// The closing line's list of what was not kept; empty when all was.
std::string notKeptIn(const std::string& line)
{
    const size_t at = line.find("; not kept in ");
    if (at == std::string::npos)
        return {};
    const size_t from = line.find(": ", at) + 2;
    return line.substr(from, line.find_first_of(";\n", from) - from);
}

class Metadata : public ToolTest {};

// FLAC to FLAC, in a file (and beside the input, by --suffix): every comment
// as written, in order, and the cover, byte for byte.
// (A single comment as libsndfile would write it, but for its key's case,
// takes no more room: libFLAC writes it in place of libsndfile's.)
TEST_F(Metadata, AFlacKeepsEveryVorbisCommentAsWrittenAndItsPicture)
{
    writeAudio(at("take.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_24, rate, 2, std::vector<float>(2 * 4800, 0.1f));
    setFlacBlocks(at("take.flac"), tagged);
    ASSERT_EQ(flacBlocksOf(at("take.flac")).comments, tagged.comments);
    writeAudio(at("short.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, 1, std::vector<float>(4800, 0.1f));
    const FlacBlocks one{{"Title=Short"}, {}};
    setFlacBlocks(at("short.flac"), one);
    const struct {
        std::vector<std::string> args;
        const char* written;
        const FlacBlocks& blocks;
    } cases[] = {
        {{"take.flac", "-o", "out.flac"}, "out.flac", tagged},
        {{"take.flac", "--suffix", "-x"}, "take-x.flac", tagged},
        {{"short.flac", "-o", "short-out.flac"}, "short-out.flac", one},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(notKeptIn(r.out), "");
        const FlacBlocks kept = flacBlocksOf(at(c.written));
        EXPECT_EQ(kept.comments, c.blocks.comments) << c.written;
        EXPECT_TRUE(kept.pictures == c.blocks.pictures) << c.written;
        EXPECT_EQ(readAudio(at(c.written)).info.frames, 4800);
    }
}

// Where a FLAC's blocks cannot go: a WAV keeps the comments libsndfile has a
// text for (the first of each) and names the others, as does a FLAC written
// to a pipe, whose header goes out before they could be added.
TEST_F(Metadata, AFlacsCommentsAndPictureThatCannotBeKeptAreNamed)
{
    writeAudio(at("take.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_24, rate, 2, std::vector<float>(2 * 4800, 0.1f));
    setFlacBlocks(at("take.flac"), tagged);
    ToolRun r = run({"take.flac", "-o", "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A WAV has no text for a licence.
    EXPECT_EQ(notKeptIn(r.out), "the Vorbis comments Artist, DESCRIPTION, ORGANIZATION, REPLAYGAIN_TRACK_GAIN, "
                                "ISRC, MyTagger_Rating, LICENSE, the picture")
        << r.out;
    EXPECT_EQ(chunkOf(at("out.wav"), "LIST", "INFO").find("The Tests") != std::string::npos, true);

    r = run({"take.flac", "-o", "-", "--type", "flac"}, {.stdoutPipe = true});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(notKeptIn(r.err), taggedNotKept) << r.err;
}

// WAV to WAV, through a file and a pipe, extensible or not: the cue labels and
// notes, the texts with their own keys, iXML and cart, byte for byte.
TEST_F(Metadata, AWavKeepsItsCueLabelsTextsIxmlAndCart)
{
    const struct {
        const char* name;
        int bits;
        const char* type;
        const char* notKept;  // libsndfile's RF64 writer writes no cue points
    } takes[] = {
        {"take24.wav", 24, "wav", ""},
        {"take16.wav", 16, "wav", ""},
        {"take16.wav", 16, "rf64", "the cue points"},
    };
    for (const auto& take : takes) {
        SCOPED_TRACE(std::string(take.name) + " as " + take.type);
        writeBroadcastTake(at(take.name), take.bits);
        ASSERT_EQ(chunkOf(at(take.name), "iXML"), ixml);
        ASSERT_EQ(chunkOf(at(take.name), "LIST", "adtl"), withoutTrailingZeros(adtl));
        for (bool piped : {false, true}) {
            const std::vector<std::string> args{piped ? "-" : take.name, "-o", piped ? "-" : "out.wav", "--type", take.type};
            const ToolRun r = run(args, {.stdinFrom = piped ? take.name : "", .stdoutPipe = piped});
            ASSERT_EQ(r.status, 0) << r.err;
            if (piped)
                std::ofstream(at("out.wav"), std::ios::binary) << r.out;
            EXPECT_EQ(notKeptIn(piped ? r.err : r.out), take.notKept) << piped;
            EXPECT_EQ(chunkOf(at("out.wav"), "LIST", "adtl"), withoutTrailingZeros(adtl)) << piped;
            EXPECT_EQ(textsIn(chunkOf(at("out.wav"), "LIST", "INFO")), textsIn(info)) << piped;
            EXPECT_EQ(chunkOf(at("out.wav"), "iXML"), ixml) << piped;
            EXPECT_EQ(chunkOf(at("out.wav"), "cart"), cart) << piped;
        }
    }
}

// Where a WAV's chunks cannot go, each is named; and libsndfile's texts
// where the container has none (AU).
TEST_F(Metadata, AWavsChunksThatCannotBeKeptAreNamed)
{
    writeBroadcastTake(at("take.wav"), 24);
    ToolRun r = run({"take.wav", "-o", "out.flac"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(notKeptIn(r.out), "the texts ISRC, IENG, the channel map, the cue points, the cue labels and notes "
                                "(LIST adtl), the iXML chunk, the cart chunk")
        << r.out;

    SF_INFO aiff{};
    aiff.samplerate = rate;
    aiff.channels = 1;
    aiff.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(at("take.aiff").c_str(), SFM_WRITE, &aiff);
    ASSERT_NE(file, nullptr);
    sf_set_string(file, SF_STR_TITLE, "Hum take");
    sf_set_string(file, SF_STR_ARTIST, "The Tests");
    std::vector<float> samples(480, 0.1f);
    sf_writef_float(file, samples.data(), 480);
    sf_close(file);
    r = run({"take.aiff", "-o", "out.au"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(notKeptIn(r.out), "the texts title, artist") << r.out;
}

}  // namespace
