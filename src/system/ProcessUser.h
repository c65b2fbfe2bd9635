#pragma once

// Who the program runs as.
class ProcessUser final
{
public:
    // The effective user is the superuser (root on Unix).
    static bool isSuperuser();
};
