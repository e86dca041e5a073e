// A FLAC's metadata that libsndfile does not carry over: its Vorbis comments
// as written (libsndfile keeps ten keys it knows, the first of each, in lower
// case) and its pictures (a cover). Read from an input, and put into a FLAC
// output once libsndfile has written it, with libFLAC's metadata interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct FLAC__StreamMetadata;

// Where an input's bytes are for a reader of its own: a file, read at its
// positions from base; or a stream, of which only its head as read is there.
struct InputBytes {
    int fd = -1;
    long long base = 0;
    const std::vector<char>* head = nullptr;  // a stream's
};

struct FlacBlocks {
    bool read = false;                   // a FLAC input whose blocks were read
    std::vector<std::string> comments;   // "KEY=value", as written, in order
    std::vector<std::shared_ptr<FLAC__StreamMetadata>> pictures;
};

// The blocks of a FLAC input; read is false when they cannot be read (a
// stream whose header is longer than its head).
FlacBlocks readFlacBlocks(const InputBytes& input);

// Puts blocks into the FLAC written to fd (open for reading and writing), in
// place of the comments libsndfile wrote. The metadata grows, so the file is
// most often written anew: then into the descriptor fresh() gives, which is
// returned; else into fd itself, and fd is returned. Throws a std::runtime_error
// with libFLAC's reason when it cannot.
int writeFlacBlocks(int fd, const FlacBlocks& blocks, const std::function<int()>& fresh);
