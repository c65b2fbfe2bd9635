#pragma once

#include <QtGlobal>

// Keeps the program's memory near what it uses. With glibc's defaults a
// freed block of a few megabytes (a transition frame, a decoded picture, a
// video frame) stays in the heap for the whole run once a block of that size
// has been freed before; a kiosk runs all day.
class MemoryTuning final
{
public:
    // Call first in main: large blocks are mapped apart and given back when
    // freed, in this process and in the web engine's processes it starts.
    static void setUp();
    // Gives the heap's free pages back to the system (after a screen change).
    static void trim();
    // Bytes of the heap's small blocks in use (0 where the C library cannot
    // tell): where the web engine's growth shows.
    static qint64 heapInUse();
};
