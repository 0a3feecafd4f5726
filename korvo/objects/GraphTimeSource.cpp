/*
 * Keeps one process-wide resolver through which PageTimeSourceOf turns a page into its time
 * source.
 */
#include "korvo/objects/GraphTimeSource.h"

namespace
{
PageTimeSourceResolver g_resolver = nullptr;
}

void SetPageTimeSourceResolver(PageTimeSourceResolver resolver)
{
    g_resolver = resolver;
}

GraphTimeSource* PageTimeSourceOf(COnePage* page)
{
    return page && g_resolver ? g_resolver(page) : nullptr;
}
