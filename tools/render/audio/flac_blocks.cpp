/*
 * Reads the comments and pictures out of a FLAC file's metadata through libFLAC, and writes such a
 * set into another FLAC file. libFLAC does its I/O through the callbacks here, each working on a
 * Handle that keeps its own position, so the descriptor's file offset stays where it was. Writing
 * loads the chain of blocks, edits it through an iterator, then either rewrites the metadata in
 * place or, when that does not fit, writes a whole new file through a second descriptor.
 */
#include "audio/flac_blocks.h"

#include <FLAC/metadata.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// libFLAC's I/O over a descriptor at positions (a file) or over bytes in
// memory (a stream's head).
struct Handle {
    int fd = -1;
    // Where the FLAC data starts in the descriptor; position and lengthOf count from here.
    long long base = 0;
    const std::vector<char>* memory = nullptr;
    long long position = 0;
    bool failed = false;
};

Handle& handleOf(FLAC__IOHandle handle)
{
    return *static_cast<Handle*>(handle);
}

long long lengthOf(const Handle& h)
{
    if (h.memory != nullptr)
        return static_cast<long long>(h.memory->size());
    struct stat status;
    return fstat(h.fd, &status) == 0 ? status.st_size - h.base : -1;
}

size_t readAt(void* ptr, size_t size, size_t count, FLAC__IOHandle handle)
{
    Handle& h = handleOf(handle);
    const size_t wanted = size * count;
    size_t done = 0;
    if (h.memory != nullptr) {
        // A seek may have gone past the end: with 100 bytes held and position 120, at becomes 100
        // and nothing is copied.
        const auto at = static_cast<size_t>(std::min<long long>(h.position, lengthOf(h)));
        done = std::min(wanted, h.memory->size() - at);
        std::memcpy(ptr, h.memory->data() + at, done);
    } else {
        while (done < wanted) {
            // pread may give fewer bytes than asked for, so the loop goes on until 0, the end, or
            // an error.
            const ssize_t n = pread(h.fd, static_cast<char*>(ptr) + done, wanted - done, h.base + h.position + static_cast<long long>(done));
            if (n <= 0) {
                h.failed = n < 0;
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
    h.position += static_cast<long long>(done);
    // Whole items only, as fread counts: 10 bytes of size 4 give 2, though position has moved by
    // 10.
    return size == 0 ? 0 : done / size;
}

size_t writeAt(const void* ptr, size_t size, size_t count, FLAC__IOHandle handle)
{
    Handle& h = handleOf(handle);
    const size_t wanted = size * count;
    size_t done = 0;
    // Bytes in memory are read-only: the loop is skipped and 0 items are reported.
    while (h.memory == nullptr && done < wanted) {
        const ssize_t n = pwrite(h.fd, static_cast<const char*>(ptr) + done, wanted - done, h.base + h.position + static_cast<long long>(done));
        if (n <= 0) {
            h.failed = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    h.position += static_cast<long long>(done);
    return size == 0 ? 0 : done / size;
}

int seekTo(FLAC__IOHandle handle, FLAC__int64 offset, int whence)
{
    Handle& h = handleOf(handle);
    // A length that fstat could not tell is -1, so a seek from the end is then refused.
    const long long from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? h.position : lengthOf(h);
    if (from < 0 || from + offset < 0)
        return -1;
    h.position = from + offset;
    return 0;
}

FLAC__int64 tellOf(FLAC__IOHandle handle)
{
    return handleOf(handle).position;
}

int atEnd(FLAC__IOHandle handle)
{
    const Handle& h = handleOf(handle);
    return h.position >= lengthOf(h);
}

// No close callback: the descriptors stay the caller's to close.
const FLAC__IOCallbacks callbacks = {readAt, writeAt, seekTo, tellOf, atEnd, nullptr};

struct Chain {
    FLAC__Metadata_Chain* chain = FLAC__metadata_chain_new();
    ~Chain() { FLAC__metadata_chain_delete(chain); }
    std::string reason() { return FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain)]; }
};

struct Iterator {
    FLAC__Metadata_Iterator* it = FLAC__metadata_iterator_new();
    explicit Iterator(FLAC__Metadata_Chain* chain) { FLAC__metadata_iterator_init(it, chain); }
    ~Iterator() { FLAC__metadata_iterator_delete(it); }
};

FlacBlocks blocksIn(FLAC__Metadata_Chain* chain)
{
    FlacBlocks blocks;
    blocks.read = true;
    Iterator at(chain);
    do {
        const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(at.it);
        if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            const FLAC__StreamMetadata_VorbisComment& vc = block->data.vorbis_comment;
            for (FLAC__uint32 i = 0; i < vc.num_comments; ++i)
                blocks.comments.emplace_back(reinterpret_cast<const char*>(vc.comments[i].entry), vc.comments[i].length);
        } else if (block->type == FLAC__METADATA_TYPE_PICTURE) {
            // Cloned, because the chain frees its own blocks when it is deleted, while the
            // pictures live on in the result.
            blocks.pictures.emplace_back(FLAC__metadata_object_clone(block), FLAC__metadata_object_delete);
        }
    } while (FLAC__metadata_iterator_next(at.it));
    return blocks;
}

// A comment block with the comments and the vendor string of old's (the
// encoder that wrote the file).
FLAC__StreamMetadata* commentsLike(const FLAC__StreamMetadata* old, const std::vector<std::string>& comments)
{
    FLAC__StreamMetadata* block = FLAC__metadata_object_clone(old);
    if (block == nullptr || !FLAC__metadata_object_vorbiscomment_resize_comments(block, 0))
        throw std::runtime_error("out of memory");
    for (const std::string& c : comments) {
        const FLAC__StreamMetadata_VorbisComment_Entry entry{static_cast<FLAC__uint32>(c.size()),
                                                             reinterpret_cast<FLAC__byte*>(const_cast<char*>(c.data()))};
        // The last argument makes libFLAC copy the entry, so the block never points into the
        // strings; the cast only fits the type.
        if (!FLAC__metadata_object_vorbiscomment_append_comment(block, entry, true))
            throw std::runtime_error("out of memory");
    }
    return block;
}

}  // namespace

FlacBlocks readFlacBlocks(const InputBytes& input)
{
    Handle handle{input.fd, input.base, input.head};
    Chain chain;
    if (!FLAC__metadata_chain_read_with_callbacks(chain.chain, &handle, callbacks))
        return {};
    return blocksIn(chain.chain);
}

int writeFlacBlocks(int fd, const FlacBlocks& blocks, const std::function<int()>& fresh)
{
    Handle handle{fd};
    Chain chain;
    if (!FLAC__metadata_chain_read_with_callbacks(chain.chain, &handle, callbacks))
        throw std::runtime_error("libFLAC cannot read it back: " + chain.reason());
    {
        // Scoped so that the iterator is gone before the chain is written, which may rearrange its
        // blocks.
        Iterator at(chain.chain);
        bool commented = false;
        do {
            if (FLAC__metadata_iterator_get_block_type(at.it) == FLAC__METADATA_TYPE_VORBIS_COMMENT && !commented) {
                // The new block is built from the old one first, as set_block deletes the old and
                // takes over the new.
                FLAC__metadata_iterator_set_block(at.it, commentsLike(FLAC__metadata_iterator_get_block(at.it), blocks.comments));
                commented = true;
            }
        } while (FLAC__metadata_iterator_next(at.it));
        // The loop has left the iterator on the last block, so a new comment block, and the
        // pictures after it, go at the end.
        if (!commented && !blocks.comments.empty()) {
            FLAC__StreamMetadata* block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
            FLAC__metadata_iterator_insert_block_after(at.it, commentsLike(block, blocks.comments));
            FLAC__metadata_object_delete(block);
        }
        for (const auto& picture : blocks.pictures)
            FLAC__metadata_iterator_insert_block_after(at.it, FLAC__metadata_object_clone(picture.get()));
    }
    // Padding may be used to make the metadata fit in place; the write calls below must pass the
    // same choice.
    if (!FLAC__metadata_chain_check_if_tempfile_needed(chain.chain, true)) {
        // Reading the chain moved position on; the write starts again from the beginning of the
        // data.
        handle.position = 0;
        if (!FLAC__metadata_chain_write_with_callbacks(chain.chain, true, &handle, callbacks) || handle.failed)
            throw std::runtime_error("libFLAC cannot write its metadata: " + chain.reason());
        return fd;
    }
    // Asked for only when needed; the original is then just read, and the returned descriptor
    // tells the caller which file holds the result.
    const int to = fresh();
    Handle written{to};
    handle.position = 0;
    if (!FLAC__metadata_chain_write_with_callbacks_and_tempfile(chain.chain, true, &handle, callbacks, &written, callbacks) ||
        handle.failed || written.failed)
        throw std::runtime_error("libFLAC cannot write its metadata: " + chain.reason());
    return to;
}
