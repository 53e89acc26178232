#include "client/road/H.h"
#include "client/forms/G.h"
