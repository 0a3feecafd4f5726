// The language library's ids of the screens: pages, the page view and editor, operator input on
// objects. Only #define lines here, commented as lang/Resource.h says.
#pragma once
