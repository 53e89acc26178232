/*
 * Defines the enum type descriptions the header declares. Each name list follows the order of the
 * matching enumerators, so a name's position is its value. LeftRightType reuses the first two
 * alignment names, so 0 and 1 mean the same in both.
 */
#include "e3/common/Vocabulary.h"

namespace e3 {

const fw::TEnumType AlignmentType {"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const fw::TEnumType VertAlignmentType {"TVertAlignment", {"vaTop", "vaCenter", "vaBottom"}};
const fw::TEnumType LeftRightType {"TLeftRight", {"taLeftJustify", "taRightJustify"}};
const fw::TEnumType EditBorderStyleType {"TBorderStyle", {"bsNone", "bsSingle"}};
const fw::TEnumType CheckBoxStateType {"TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}};
// Positions here are the TOwnerDrawStateBit bit numbers.
const fw::TEnumType OwnerDrawStateType {"TOwnerDrawState",
                                        {"odSelected", "odGrayed", "odDisabled", "odChecked", "odFocused", "odDefault",
                                         "odHotLight", "odInactive", "odNoAccel", "odNoFocusRect", "odReserved1",
                                         "odReserved2", "odComboBoxEdit"}};

} // namespace e3
