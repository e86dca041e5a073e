#include "audio/output_format.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "messages/failure.h"

namespace {

bool isLinearInteger(int subtype)
{
    return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16 ||
           subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32;
}

// The samples an input's coding is nearest to, best first: an integer input
// wants as many bits or more, then float; a float, lossy or other input wants
// float, then the most bits. The container's own codings come last, for
// containers that hold nothing else (Ogg, MPEG).
std::vector<int> nearestSamples(int subtype)
{
    static constexpr int integers[] = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_S8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                                       SF_FORMAT_PCM_32};
    static constexpr int codecs[] = {SF_FORMAT_VORBIS, SF_FORMAT_OPUS, SF_FORMAT_MPEG_LAYER_III};
    std::vector<int> order;
    if (isLinearInteger(subtype)) {
        const int bits = integerBits(subtype);
        for (int candidate : integers) {
            if (integerBits(candidate) >= bits)
                order.push_back(candidate);
        }
        order.insert(order.end(), {SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE});
        for (auto c = std::rbegin(integers); c != std::rend(integers); ++c) {
            if (integerBits(*c) < bits)
                order.push_back(*c);
        }
    } else {
        if (subtype == SF_FORMAT_DOUBLE)
            order.push_back(SF_FORMAT_DOUBLE);
        order.insert(order.end(), {SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE, SF_FORMAT_PCM_32, SF_FORMAT_PCM_24,
                                   SF_FORMAT_PCM_16, SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8});
    }
    order.insert(order.end(), std::begin(codecs), std::end(codecs));
    return order;
}

// The container a coding lives in alone, or 0 for one that several hold.
// libsndfile's check takes MPEG Layer III in a WAV, but writes it nowhere but
// in an MPEG file.
int ownContainer(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS: return SF_FORMAT_OGG;
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return SF_FORMAT_MPEG;
    default: return 0;
    }
}

bool fits(SF_INFO info, int format)
{
    const int own = ownContainer(format & SF_FORMAT_SUBMASK);
    if (own != 0 && own != (format & SF_FORMAT_TYPEMASK))
        return false;
    info.format = format;
    return sf_format_check(&info) != 0;
}

// Containers whose sizes are 64-bit or which need none; every other keeps 32-bit
// sizes, and so at most 4 GiB of samples.
constexpr int unlimited[] = {SF_FORMAT_CAF, SF_FORMAT_W64, SF_FORMAT_RF64, SF_FORMAT_FLAC,
                             SF_FORMAT_OGG, SF_FORMAT_RAW, SF_FORMAT_MPEG};

// Room in a 32-bit size for the samples, with a margin for the other chunks
// (texts, cue points, broadcast info), so that the whole file still fits.
constexpr int64_t riffLimit = (int64_t{1} << 32) - (int64_t{1} << 20);

bool isUnlimited(int major)
{
    return std::find(std::begin(unlimited), std::end(unlimited), major) != std::end(unlimited);
}

// Whether WAV readers expect the extensible fmt chunk: for float samples,
// more than 16 bits, more than two channels or a channel map.
bool wantsExtensible(const SF_INFO& in, int subtype)
{
    const int bits = integerBits(subtype);
    return (bits == 0 || bits > 16 || in.channels > 2) && subtype != SF_FORMAT_ULAW && subtype != SF_FORMAT_ALAW;
}

// A WAV output. An RF64 input stays RF64, and so does one beyond RIFF's limit.
// One that surely fits is RIFF: plain, or with the extensible fmt chunk where
// readers expect it. A file of unknown length is RF64, which libsndfile turns
// into a RIFF WAV once it turns out to fit. A stream's header
// goes out first: RIFF whose sizes say "to the end" when the length is not
// known.
void chooseWav(const SF_INFO& in, int64_t bytes, const OutputRequest& request, OutputFormat& out)
{
    const int subtype = out.format & SF_FORMAT_SUBMASK;
    const int inMajor = in.format & SF_FORMAT_TYPEMASK;
    const bool extensible = inMajor == SF_FORMAT_WAVEX || wantsExtensible(in, subtype);
    const bool fitsRiff = bytes >= 0 && bytes < riffLimit;
    int major = extensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
    if (inMajor == SF_FORMAT_RF64 || bytes >= riffLimit) {
        major = SF_FORMAT_RF64;
    } else if (!request.stream && !fitsRiff) {
        major = SF_FORMAT_RF64;
        out.rf64Downgrade = true;
    }
    if (fits(in, major | subtype))
        out.format = major | subtype;
    else
        out.rf64Downgrade = false;
}

std::string gibibytes(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f GiB", static_cast<double>(bytes) / static_cast<double>(int64_t{1} << 30));
    return text;
}

}  // namespace

OutputFormat outputFormatFor(const SF_INFO& in, const std::string& path, const OutputRequest& request)
{
    const int major = request.container.major;
    const int inMajor = in.format & SF_FORMAT_TYPEMASK;
    const int inSubtype = in.format & SF_FORMAT_SUBMASK;
    const std::string name = containerName(major);
    OutputFormat out;
    // The byte order is the input's where the container is, else the container's own.
    const int order = major == inMajor ? in.format & SF_FORMAT_ENDMASK : 0;
    if (request.sampleFormat != 0) {
        out.format = major | request.sampleFormat;
        if (!fits(in, out.format))
            throw Failure(path, name + " cannot hold " + libsndfileName(request.sampleFormat) + " samples (" +
                                    std::to_string(in.channels) + " channels at " + std::to_string(in.samplerate) +
                                    " Hz)");
    } else if (request.container.subtype != 0) {
        out.format = major | request.container.subtype;
        if (!fits(in, out.format))
            throw Failure(path, libsndfileName(request.container.subtype) + " cannot hold " +
                                    std::to_string(in.channels) + " channels at " + std::to_string(in.samplerate) +
                                    " Hz");
    } else if (fits(in, major | inSubtype | order)) {
        out.format = major | inSubtype | order;
    } else {
        for (int candidate : nearestSamples(inSubtype)) {
            if (fits(in, major | candidate)) {
                out.format = major | candidate;
                break;
            }
        }
        if (out.format == 0)
            throw Failure(path, name + " cannot hold these samples (" + std::to_string(in.channels) +
                                    " channels at " + std::to_string(in.samplerate) + " Hz)");
    }
    const int subtype = out.format & SF_FORMAT_SUBMASK;
    if (request.sampleFormat == 0 && subtype != inSubtype)
        out.note = libsndfileName(inSubtype) + " samples written as " + libsndfileName(subtype) +
                   (request.container.subtype == subtype ? "" : ", the nearest " + name + " holds");

    const int64_t bytes = request.frames >= 0 && bytesPerSample(subtype) > 0
                              ? request.frames * in.channels * bytesPerSample(subtype)
                              : -1;
    if (major == SF_FORMAT_WAV)
        chooseWav(in, bytes, request, out);
    else if (!isUnlimited(major) && bytes >= riffLimit)
        throw Failure(path, "too large for " + name + ", which holds at most 4 GiB (this output needs " +
                                gibibytes(bytes) + "); give it a .wav, .rf64, .caf or .w64 name");
    return out;
}

int64_t bytesPerSample(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
    }
}

bool storesIntegers(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE && subtype != SF_FORMAT_VORBIS &&
           subtype != SF_FORMAT_OPUS && (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
}

int integerBits(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_DPCM_8: return 8;
    case SF_FORMAT_DWVW_12: return 12;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_16: return 16;
    case SF_FORMAT_ALAC_20: return 20;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_DWVW_24: return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return 32;
    default: return 0;
    }
}

int sampleFormatNamed(const std::string& name)
{
    for (const SampleFormatName& entry : sampleFormatNames) {
        if (name == entry.name)
            return entry.subtype;
    }
    return 0;
}

bool takesCompression(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC || subtype == SF_FORMAT_VORBIS ||
           subtype == SF_FORMAT_OPUS || (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
}
