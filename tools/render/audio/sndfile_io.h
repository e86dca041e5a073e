// libsndfile's virtual I/O over a file descriptor, so that a failed read or
// write keeps the system's reason for it, and so that streams work: libsndfile
// seeks in every file it reads or writes, and a pipe or a terminal cannot.
//
// A file is read and written at positions of its own (pread, pwrite): two
// handles may share a descriptor. A stream is read forwards, its first bytes
// kept so that libsndfile can seek back within the header; it is written with
// its first bytes held back until the header is final (see sendHead), and
// what libsndfile rewrites later, once sent, is dropped.
#pragma once

#include <sndfile.h>

#include <mutex>
#include <string>
#include <vector>

struct FileIo {
    int fd = -1;
    int error = 0;              // errno of the first failure, 0 while none
    bool writing = false;       // an output
    bool stream = false;        // a pipe, a terminal: no seeking on fd
    sf_count_t base = 0;        // a file: where in fd the audio file starts
    sf_count_t position = 0;    // where libsndfile is, from the start of the audio file
    sf_count_t extent = 0;      // a stream: bytes read from fd, or written by libsndfile (the furthest)
    std::vector<char> head;     // a stream: its first bytes as read, or those not yet sent
    bool sending = false;       // an output stream: the head has been sent, and bytes now go straight on
    sf_count_t sent = 0;        // an output stream: bytes sent to fd
    sf_count_t promised = 0;    // an output stream: bytes still to come, while its header is made
    bool unbounded = false;     // a file read as a stream would be: its length unknown to libsndfile
};

// Whether fd can be read and written at positions (not a pipe, a terminal, or
// a file opened for appending).
bool seekable(int fd);

// Opens a libsndfile handle over io (a FileIo set up as above). Returns null
// with libsndfile's reason when it cannot. libsndfile keeps the reason of a
// failed open in one place for the whole process, so opens are made one at a
// time and the reason is taken before the next.
SNDFILE* openAudio(FileIo& io, int mode, SF_INFO& info, std::string& reason);

// Why libsndfile gave up on a handle: the system's reason when a read or write
// failed, else the handle's own.
std::string reasonOf(const FileIo& io, SNDFILE* file);

// An output stream: sends the head once the header in it is final, and from
// then on every byte as it comes.
bool sendHead(FileIo& io);

// An input stream before libsndfile opens it: reads ahead until its head holds
// bytes bytes (fewer at the end of the stream, or beyond what the head keeps),
// for a look at the header; libsndfile then reads them from the head as they
// came, or as the looker mended them. Returns the bytes the head holds.
size_t readAhead(FileIo& io, size_t bytes);
