// The native engine along a script, for the tests of the WebAssembly build
// (engine.test.mjs): the reference bits of each script, computed by the same
// surface (engine_surface.h) in the native build.
//
//   web_native_engine SCRIPT INPUT OUTPUT RECORD
//
// SCRIPT holds one command a line; INPUT the input samples, raw little-endian
// 32-bit floats, which the blocks read in turn. OUTPUT receives the output
// samples in the same form, RECORD the engine's record at the end.
//
//   rate HZ                 the engine, initialised and activated (first)
//   activate HZ             an activation
//   set INDEX BITS          engineSetParameter with the float of these bits (hex)
//   path PATH               the path of the blocks that follow (a NotchPath
//                           value; -1, the default, for engineProcess's)
//   frame 0|1               blocks outside the flush frame, or inside it (default)
//   process COUNT BLOCK 0|1 COUNT samples in blocks of BLOCK, in place or not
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

struct Run {
    NotchEngine* engine = nullptr;
    int32_t path = -1;
    bool frame = true;
    std::vector<float> input;
    size_t used = 0;
    std::vector<float> output;

    void process(int32_t count, int32_t block, bool inPlace)
    {
        if (engine == nullptr || block < 1 || count < 0 || used + static_cast<size_t>(count) > input.size())
            fail("process " + std::to_string(count) + " " + std::to_string(block) +
                 ": no engine, or not that many input samples");
        output.insert(output.end(), input.begin() + static_cast<std::ptrdiff_t>(used),
                      input.begin() + static_cast<std::ptrdiff_t>(used) + count);
        float* samples = output.data() + output.size() - static_cast<size_t>(count);
        const float* from = inPlace ? samples : input.data() + used;
        for (int32_t done = 0; done < count; done += block) {
            const int32_t length = count - done < block ? count - done : block;
            if (frame)
                qmEngineProcess(engine, path, from + done, samples + done, length);
            else if (path < 0)
                engineProcess(*engine, from + done, samples + done, length);
            else
                notchProcessWith(static_cast<NotchPath>(path), *engine, from + done, samples + done, length);
        }
        used += static_cast<size_t>(count);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        fail("usage: web_native_engine SCRIPT INPUT OUTPUT RECORD");
    FILE* script = std::fopen(argv[1], "r");
    if (script == nullptr)
        fail(std::string(argv[1]) + ": cannot open");
    Run run;
    run.input = readSamples(argv[2]);
    char line[256];
    for (int number = 1; std::fgets(line, sizeof line, script) != nullptr; ++number) {
        char word[32];
        float rate;
        int32_t a, b, c;
        unsigned bits;
        if (std::sscanf(line, "%31s", word) != 1)
            continue;
        const std::string command = word;
        if (command == "rate" && std::sscanf(line, "%*s %f", &rate) == 1 && run.engine == nullptr)
            run.engine = qmEngineCreate(rate);
        else if (command == "activate" && std::sscanf(line, "%*s %f", &rate) == 1 && run.engine != nullptr)
            qmEngineActivate(run.engine, rate);
        else if (command == "set" && std::sscanf(line, "%*s %d %x", &a, &bits) == 2 && run.engine != nullptr) {
            float value;
            std::memcpy(&value, &bits, sizeof value);
            qmEngineSet(run.engine, a, value);
        } else if (command == "path" && std::sscanf(line, "%*s %d", &a) == 1 && qmEnginePathAvailable(a))
            run.path = a;
        else if (command == "frame" && std::sscanf(line, "%*s %d", &a) == 1)
            run.frame = a != 0;
        else if (command == "process" && std::sscanf(line, "%*s %d %d %d", &a, &b, &c) == 3)
            run.process(a, b, c != 0);
        else
            fail(std::string(argv[1]) + ":" + std::to_string(number) +
                 ": not a command this program knows, or not here: " + line);
    }
    std::fclose(script);
    if (run.engine == nullptr)
        fail(std::string(argv[1]) + ": no rate line");
    writeBytes(argv[3], run.output.data(), run.output.size() * sizeof(float));
    writeBytes(argv[4], run.engine, sizeof(NotchEngine));
    qmEngineDestroy(run.engine);
    return 0;
}
