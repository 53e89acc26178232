/*
 * Tells whether a component is a naming root, meaning a form or a frame.
 */
#include "framework/NameSpaceRoot.h"

#include "framework/Form.h"

namespace fw {

bool IsFormOrFrame(const TComponent* component)
{
    return dynamic_cast<const TCustomForm*>(component) || dynamic_cast<const INameSpaceRoot*>(component);
}

} // namespace fw
