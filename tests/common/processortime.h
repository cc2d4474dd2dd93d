#pragma once

// Processor time, which other programs on a busy machine do not lengthen as they do the wall clock.

#include <QtGlobal>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

// The processor time a thread has used, in microseconds; clock is the thread's from
// pthread_getcpuclockid or CLOCK_THREAD_CPUTIME_ID for the calling one.
inline qint64 processorMicroseconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec used {};
    clock_gettime(clock, &used);
    return qint64(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

// The calling thread's processor time in milliseconds.
inline qint64 threadProcessorMs()
{
    return processorMicroseconds() / 1000;
}

// The processor time of the child processes that have ended and been waited for, in milliseconds.
inline qint64 childrenProcessorMs()
{
    rusage used {};
    getrusage(RUSAGE_CHILDREN, &used);
    return (qint64(used.ru_utime.tv_sec) + used.ru_stime.tv_sec) * 1000
        + (qint64(used.ru_utime.tv_usec) + used.ru_stime.tv_usec) / 1000;
}

// The processor time of every thread of this process, in milliseconds.
inline qint64 processProcessorMs()
{
    rusage used {};
    getrusage(RUSAGE_SELF, &used);
    return (qint64(used.ru_utime.tv_sec) + used.ru_stime.tv_sec) * 1000
        + (qint64(used.ru_utime.tv_usec) + used.ru_stime.tv_usec) / 1000;
}
