// The browser binding and the engine beside it compiled natively, along a
// script, for the tests of their WebAssembly build (binding.test.mjs,
// engine.test.mjs): the reference bits of each script, computed by the same
// functions (web/binding.h, engine_surface.h) in the native build, where the
// flush mode is the processor's.
//
//   web_native_engine SCRIPT INPUT OUTPUT RECORD LOG
//
// SCRIPT holds one command a line; INPUT the input samples, raw little-endian
// 32-bit floats, which the blocks read in turn. OUTPUT receives the output
// samples in the same form, RECORD the engine's record at the end, LOG one
// line for each command that answers (below, after "->"), in the form the
// tests write the module's answers in. BITS are hex bit patterns: of a 32-bit
// float for set, of a 64-bit double elsewhere.
//
//   rate HZ                 the instance, made by the binding's create (first)
//   activate HZ             an activation of its engine at HZ
//   set INDEX BITS          engineSetParameter, the value as it is
//   path PATH               the path of the blocks that follow (a NotchPath
//                           value; -1, the default, for the binding's process)
//   frame 0|1               blocks outside the flush frame, or in it (default)
//   process COUNT BLOCK 0|1 COUNT samples in blocks of BLOCK, in place or not
//   plain ID BITS           setPlain                   -> its answer
//   norm ID BITS            setNormalised              -> its answer
//   value ID                plainValue                 -> the double's bits
//   reset                   reset
//   save                    saveState                  -> the 8 bytes in hex
//   load HEX                loadState of the bytes ("-" for none) -> its answer
//   text ID BITS            valueText                  -> the text, or "-"
//   parse ID TEXT           normalisedOfText           -> the double's bits
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/notch_paths.h"
#include "engine_surface.h"

namespace {

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "web_native_engine: %s\n", message.c_str());
    std::exit(1);
}

std::vector<float> readSamples(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        fail(std::string(path) + ": cannot open");
    std::vector<float> samples;
    float sample;
    while (std::fread(&sample, sizeof sample, 1, file) == 1)
        samples.push_back(sample);
    std::fclose(file);
    return samples;
}

void writeBytes(const char* path, const void* data, size_t size)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        fail(std::string(path) + ": cannot write");
}

double doubleOfBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string bitsOfDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, bits);
    return text;
}

std::string hexOf(const unsigned char* bytes, size_t count)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::vector<unsigned char> bytesOfHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

struct Run {
    WebInstance* instance = nullptr;
    int32_t path = -1;
    bool frame = true;
    std::vector<float> input;
    size_t used = 0;
    std::vector<float> output;
    std::string log;

    void block(const float* from, float* to, int32_t length)
    {
        NotchEngine& engine = instance->core.engine;
        if (!frame && path < 0)
            engineProcess(engine, from, to, length);
        else if (!frame)
            notchProcessWith(static_cast<NotchPath>(path), engine, from, to, length);
        else if (path < 0)
            qmWebProcess(instance, from, to, static_cast<uint32_t>(length));
        else
            qmEngineProcess(instance, path, from, to, length);
    }

    void process(int32_t count, int32_t size, bool inPlace)
    {
        if (size < 1 || count < 0 || used + static_cast<size_t>(count) > input.size())
            fail("process " + std::to_string(count) + " " + std::to_string(size) + ": not that many input samples");
        output.insert(output.end(), input.begin() + static_cast<std::ptrdiff_t>(used),
                      input.begin() + static_cast<std::ptrdiff_t>(used) + count);
        float* samples = output.data() + output.size() - static_cast<size_t>(count);
        const float* from = inPlace ? samples : input.data() + used;
        for (int32_t done = 0; done < count; done += size)
            block(from + done, samples + done, count - done < size ? count - done : size);
        used += static_cast<size_t>(count);
    }

    void answer(const std::string& line) { log += line + "\n"; }
};

// One command of the script, false for a line that is none (or not here).
bool runCommand(Run& run, const char* line)
{
    char word[32], text[256];
    float rate;
    int32_t a, b, c;
    unsigned bits;
    uint64_t wide;
    if (std::sscanf(line, "%31s", word) != 1)
        return true;
    const std::string command = word;
    if (command == "rate" && std::sscanf(line, "%*s %f", &rate) == 1 && run.instance == nullptr)
        return (run.instance = qmWebCreate(rate)) != nullptr;
    if (command == "frame" && std::sscanf(line, "%*s %d", &a) == 1) {
        run.frame = a != 0;
        return true;
    }
    if (run.instance == nullptr)
        return false;
    if (command == "activate" && std::sscanf(line, "%*s %f", &rate) == 1)
        qmEngineActivate(run.instance, rate);
    else if (command == "set" && std::sscanf(line, "%*s %d %x", &a, &bits) == 2) {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        qmEngineSet(run.instance, a, value);
    } else if (command == "path" && std::sscanf(line, "%*s %d", &a) == 1 && (a < 0 || qmEnginePathAvailable(a)))
        run.path = a;
    else if (command == "process" && std::sscanf(line, "%*s %d %d %d", &a, &b, &c) == 3)
        run.process(a, b, c != 0);
    else if (command == "plain" && std::sscanf(line, "%*s %u %" SCNx64, &bits, &wide) == 2)
        run.answer(std::to_string(qmWebSetPlain(run.instance, bits, doubleOfBits(wide))));
    else if (command == "norm" && std::sscanf(line, "%*s %u %" SCNx64, &bits, &wide) == 2)
        run.answer(std::to_string(qmWebSetNormalised(run.instance, bits, doubleOfBits(wide))));
    else if (command == "value" && std::sscanf(line, "%*s %u", &bits) == 1)
        run.answer(bitsOfDouble(qmWebPlainValue(run.instance, bits)));
    else if (command == "reset")
        qmWebReset(run.instance);
    else if (command == "save") {
        unsigned char blob[8];
        qmWebSaveState(run.instance, blob);
        run.answer(hexOf(blob, sizeof blob));
    } else if (command == "load" && std::sscanf(line, "%*s %255s", text) == 1) {
        const std::vector<unsigned char> bytes = bytesOfHex(text);
        run.answer(std::to_string(qmWebLoadState(run.instance, bytes.data(), static_cast<int32_t>(bytes.size()))));
    } else if (command == "text" && std::sscanf(line, "%*s %u %" SCNx64, &bits, &wide) == 2) {
        char written[128];
        run.answer(qmWebValueText(bits, doubleOfBits(wide), written) ? written : "-");
    } else if (command == "parse" && std::sscanf(line, "%*s %u %255s", &bits, text) == 2)
        run.answer(bitsOfDouble(qmWebNormalisedOfText(bits, text)));
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        fail("usage: web_native_engine SCRIPT INPUT OUTPUT RECORD LOG");
    FILE* script = std::fopen(argv[1], "r");
    if (script == nullptr)
        fail(std::string(argv[1]) + ": cannot open");
    Run run;
    run.input = readSamples(argv[2]);
    char line[512];
    for (int number = 1; std::fgets(line, sizeof line, script) != nullptr; ++number) {
        if (!runCommand(run, line))
            fail(std::string(argv[1]) + ":" + std::to_string(number) +
                 ": not a command this program knows, or not here: " + line);
    }
    std::fclose(script);
    if (run.instance == nullptr)
        fail(std::string(argv[1]) + ": no rate line");
    writeBytes(argv[3], run.output.data(), run.output.size() * sizeof(float));
    writeBytes(argv[4], qmEngineRecord(run.instance), sizeof(NotchEngine));
    writeBytes(argv[5], run.log.data(), run.log.size());
    qmWebDestroy(run.instance);
    return 0;
}
