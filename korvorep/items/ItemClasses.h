// The start-up call that registers the report item classes (and the axes the trend graph
// stores) by their class names, so that the document's item prototypes, the report file's
// reader and the clipboard create them. Every program or test that reads items makes it (more
// than once does no harm). The output text cell has no class record of its own.
#pragma once

void RegisterReportItemClasses();
