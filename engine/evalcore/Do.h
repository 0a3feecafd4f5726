// CDo: runs a routine once when it is constructed, so that a static object can run
// start-up code of its file.
#pragma once

class CDo
{
public:
    explicit CDo(void (*routine)())
    {
        if (routine)
            routine();
    }
    CDo(const CDo&) = default;
    // Nothing of substance is copied.
    CDo& operator=(const CDo&) { return *this; }
};
