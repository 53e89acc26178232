/*
 * Keeps the client object and the event list in two file-local pointers; each getter returns what
 * its setter last stored, or null before that.
 */
#include "client/road/Globals.h"

namespace client {
namespace {
TClientCore* theClient = nullptr;
fw::TComponent* theEventList = nullptr;
} // namespace

TClientCore* ClientCore()
{
    return theClient;
}

void SetClient(TClientCore* client)
{
    // Only the pointer is stored; the previous object is neither freed nor told.
    theClient = client;
}

fw::TComponent* EventListObject()
{
    return theEventList;
}

void SetEventListObject(fw::TComponent* eventList)
{
    theEventList = eventList;
}

} // namespace client
