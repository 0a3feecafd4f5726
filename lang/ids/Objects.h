// The language library's ids of the graphic object classes and their property dialogs. Only #define
// lines here, commented as lang/Resource.h says.
#pragma once

// The display name of a graphic object class is the string of its type id, from the base
// object's to the XY graph's.
#define IDS_OBJECT_TYPE_FIRST 2000
#define IDS_OBJECT_TYPE_LAST 2034

// The lines of the variable-slot choice: the enable (condition) variable, and the numbered
// variable ("%s %d" with its number).
#define IDS_ENABLE_VARIABLE 10270
#define IDS_VARIABLE_NUMBERED 10271
