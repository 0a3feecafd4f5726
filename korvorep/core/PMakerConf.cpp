// The variable record's class information.
#include "korvorep/core/PMakerConf.h"

IMPLEMENT_DYNAMIC(CPMakerConf, CObject)
