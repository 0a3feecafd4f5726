// The start-up call that registers the graphic object classes by their stored class names,
// so that archives create them when they read pages, libraries and clipboard parts. Every
// program that reads objects makes it (more than once does no harm).
#pragma once

void RegisterObjectClasses();
