// The configuration tree's root object.
#include "korvo/model/Root.h"

IMPLEMENT_DYNAMIC(CRoot, CComStaDbsPmk)
