// The item of a conversation that the server's and the clients' items share.
#include "korvo/comm/dde/DdeTag.h"

IMPLEMENT_DYNAMIC(CDdeTag, CObject)
