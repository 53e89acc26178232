#pragma once
// Form descriptions: builds forms and frames from the engine's description
// text. The property paths its lines name are walked by PropertyPath.
#include "client/road/MemoryTextStream.h"
#include "client/road/PropertyPath.h"
#include "framework/Control.h"

#include <string>
#include <utility>
#include <vector>

namespace client {

// Builds the form or frame the description holds; nullptr for any other root.
// Errors end the reading and are swallowed; what was built stays.
fw::TComponent* LoadFormDescription(TMemoryTextStream& stream, bool designing = false);

// Adds a menu item to its named parent: to the items of a menu, or under a
// menu item; anything else is left alone.
void AddMenuItemToParent(fw::TComponent* parent, fw::TComponent* created);

} // namespace client
