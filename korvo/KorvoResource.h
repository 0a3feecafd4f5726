// The resources of the main program's own module (the resource file "korvo.res" beside the
// program), as opposed to those of its language libraries (lang/Resource.h): the animated
// found-object cursor and the version information. Only #define lines: the resource
// compiler reads this file as well.
#pragma once

// The animated cursor shown on a found object, as raw data of this type and name.
#define ANICURSOR_TYPE "ANICURSOR" // resources: none
#define ANICURSOR_FOUND "FoundCursorAni" // resources: ANICURSOR
