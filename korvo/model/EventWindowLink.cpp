// The process-wide event window link.
#include "korvo/model/EventWindowLink.h"

namespace
{
EventWindowLink* g_link = nullptr;
} // namespace

EventWindowLink* GetEventWindowLink()
{
    return g_link;
}

void SetEventWindowLink(EventWindowLink* link)
{
    g_link = link;
}
