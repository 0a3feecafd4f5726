// The start-up call that registers the screens' stored classes (pages, library groups,
// items, line items and the recipe records) and the graphic object classes by their stored
// class names. Every program that reads pages, libraries, clipboard parts or recipes makes it
// (more than once does no harm).
#pragma once

void RegisterScreenClasses();
