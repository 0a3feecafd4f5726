// The start-up call that registers by class name the screens' stored classes (pages, library
// groups, items, line items and the recipe records), the page view and page frame, and the
// graphic object classes. Every program that reads pages, libraries, clipboard parts or
// recipes makes it (more than once does no harm).
#pragma once

void RegisterScreenClasses();
