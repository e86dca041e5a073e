// A failure the user is told about in one line: what it concerns (a file, an
// option, the plug-in) and why. Whoever catches it prints
// "quillmere-render: <subject>: <reason>" (or "quillmere-render: <reason>").
#pragma once

#include <stdexcept>
#include <string>

struct Failure : std::runtime_error {
    Failure(const std::string& subject, const std::string& reason) : std::runtime_error(subject + ": " + reason) {}
    // A failure of the command line as a whole, which has no subject of its own.
    explicit Failure(const std::string& reason) : std::runtime_error(reason) {}
};

// The system's words for errno value number.
std::string systemReason(int number);
