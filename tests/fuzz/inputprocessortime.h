#pragma once

// An input's processor time, bounded in the target itself. libFuzzer's own limit is on the wall
// clock, which a busy machine stretches as much as it likes; the fuzz stage sets that one far
// higher, for a hang alone, and this one holds a reader to its work on any machine.

#include "processortime.h"

#include <cstdio>
#include <cstdlib>

class InputProcessorTime {
public:
    explicit InputProcessorTime(qint64 mostMs)
        : m_mostMs(mostMs)
    {
    }
    InputProcessorTime(const InputProcessorTime&) = delete;
    InputProcessorTime& operator=(const InputProcessorTime&) = delete;

    // Every thread's time counts: the HEIF decoders have threads of their own.
    ~InputProcessorTime()
    {
        const qint64 usedMs = processProcessorMs() - m_startMs;
        if (usedMs > m_mostMs) {
            std::fprintf(stderr, "this input took %lld ms of processor time, more than the %lld ms it may\n",
                static_cast<long long>(usedMs), static_cast<long long>(m_mostMs));
            std::abort();
        }
    }

private:
    const qint64 m_mostMs;
    const qint64 m_startMs = processProcessorMs();
};
