// Compiled with the include roots and links of one library under src, as if it
// were one of that library's files: HEADER names the header it includes.
#include HEADER
