#include "client/road/E.h"
#include "client/forms/F.h"
