// The language library's ids of the graphic object classes and their property dialogs. Only #define
// lines here, commented as lang/Resource.h says.
#pragma once
