// quillmere-render: filters audio files through the quillmere plug-in, and
// measures and draws its response, loading the plug-in as a host does.
#include <cstdio>

#include "commands/command_line.h"
#include "commands/filter_command.h"
#include "commands/hum_command.h"
#include "commands/params_command.h"
#include "commands/pipewire_command.h"
#include "commands/response_command.h"
#include "commands/test_recording_command.h"
#include "commands/version_command.h"
#include "files/signal_cleanup.h"
#include "messages/failure.h"

namespace {

// The command's own result becomes the exit status; writing the test recording reports trouble
// only by throwing, hence its fixed 0. There is no default label, so a CommandName added without a
// case would fall through to filterFiles.
int run(CommandLine& line)
{
    switch (line.command) {
    case CommandName::response: return drawResponse(line.response);
    case CommandName::testRecording: writeTestRecording(line.recording); return 0;
    case CommandName::params: return listParameters(line.params, stdout);
    case CommandName::hum: return tellHum(line.hum);
    case CommandName::pipewire: return writePipewireFragment(line.pipewire);
    case CommandName::version: return printVersion(line.filter.plugin, stdout);
    case CommandName::filter: break;
    }
    return filterFiles(line.filter);
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes before the command line is read, and so before any command can open an output.
    guardOutputsAgainstSignals();
    CommandLine line;
    // Tests whether a status is present, not its value: the 0 after printing help also ends the
    // run.
    if (const std::optional<int> status = readCommandLine(argc, argv, line))
        return *status;
    try {
        return run(line);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "quillmere-render: %s\n", failure.what());
        return 2;
    }
}
