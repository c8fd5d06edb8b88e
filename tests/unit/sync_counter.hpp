#pragma once

#include <sstream>

// An output buffer that counts flushes: a string stream shows what it holds
// whether flushed or not, so the flush itself has to be watched.
struct SyncCountingBuffer : std::stringbuf {
    int syncs = 0;

    int sync() override
    {
        ++syncs;
        return 0;
    }
};
