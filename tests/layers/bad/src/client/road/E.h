#include "u3/StrLib.h"
#include "client/road/Same.h"
#include "client/forms/F.h"
