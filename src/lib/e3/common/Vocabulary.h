#pragma once
// The words the control families share: how a caption or value is aligned,
// the border of an edit-like box, the state of a check box and the state an
// owner-drawn item is painted in. A family that needs one of them includes
// this header, never the family that uses it most, so that the families do
// not include one another for a word.
#include "framework/Rtti.h"

#include <cstdint>

namespace e3 {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVertAlignment { vaTop, vaCenter, vaBottom };
enum TEditBorderStyle { bsNone, bsSingle };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Owner-draw state bits, in the order of their ordinals.
enum TOwnerDrawStateBit {
    odSelected,
    odGrayed,
    odDisabled,
    odChecked,
    odFocused,
    odDefault,
    odHotLight,
    odInactive,
    odNoAccel,
    odNoFocusRect,
    odReserved1,
    odReserved2,
    odComboBoxEdit
};
using TOwnerDrawState = uint32_t;

extern const fw::TEnumType AlignmentType;
extern const fw::TEnumType VertAlignmentType;
// Caption left (taLeftJustify) or right (taRightJustify) of a box.
extern const fw::TEnumType LeftRightType;
extern const fw::TEnumType EditBorderStyleType;
extern const fw::TEnumType CheckBoxStateType;
extern const fw::TEnumType OwnerDrawStateType;

} // namespace e3
