// Network calls' lines into the program log.
#include "korvo/comm/opc/NetworkComLog.h"

#include "korvo/util/ProgramLog.h"

#include "platform/com/NetworkCom.h"

#include <cstdio>

void RouteNetworkComLog()
{
    CoSetNetworkLogSink([](const char* line) {
        if (!AddLayerLine(line))
            std::fprintf(stderr, "%s\n", line);
    });
}
