#include "u3/StrLib.h"
#include "client/commands/Client.h"
