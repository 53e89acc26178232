/*
 * Defines the runtime descriptors for the tree's node event signatures and its sort and
 * multi-select enumerations, each pairing a framework name with its type so the event list can
 * match them; the multi-select names follow the bit order of the MultiSelect constants.
 */
#include "e3/trees/TreeEvents.h"

namespace e3 {

const fw::TEventType NodeEventType {"TNodeEvent", typeid(TNodeEvent)};
const fw::TEventType NodeAllowEventType {"TNodeAllowEvent", typeid(TNodeAllowEvent)};
const fw::TEventType NodeEditedEventType {"TNodeEditedEvent", typeid(TNodeEditedEvent)};

const fw::TEventType NodeCompareEventType {"TNodeCompareEvent", typeid(TNodeCompareEvent)};
const fw::TEventType NodeImageEventType {"TNodeImageEvent", typeid(TNodeImageEvent)};
const fw::TEventType TreeCustomDrawEventType {"TTreeCustomDrawEvent", typeid(TTreeCustomDrawEvent)};
const fw::TEventType NodeCustomDrawEventType {"TNodeCustomDrawEvent", typeid(TNodeCustomDrawEvent)};
const fw::TEventType NodeClassEventType {"TNodeClassEvent", typeid(TNodeClassEvent)};

const fw::TEnumType SortTypeType {"TSortType", {"stNone", "stData", "stText", "stBoth"}};
const fw::TEnumType MultiSelectStyleType {"TMultiSelectStyles",
                                          {"msControlSelect", "msShiftSelect", "msVisibleOnly", "msSiblingOnly"}};

} // namespace e3
