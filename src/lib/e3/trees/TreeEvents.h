#pragma once
// The tree view's node events. A node reaches its handler as the engine's id
// for it; the event list meets these events here.
#include "framework/Events.h"
#include "framework/Graphics.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <string>

namespace e3 {

using TNodeEvent = std::function<void(fw::TObject* sender, int32_t nodeId)>;
using TNodeAllowEvent = std::function<void(fw::TObject* sender, int32_t nodeId, bool& allow)>;
using TNodeEditedEvent = std::function<void(fw::TObject* sender, int32_t nodeId, std::string& text)>;

// The framework's comparison of two nodes: below 0, 0 or above 0 as a comes
// before, with or after b. data is the value the sort was asked with.
using TNodeCompareEvent =
    std::function<void(fw::TObject* sender, int32_t nodeId1, int32_t nodeId2, int32_t data, int32_t& compare)>;
// The handler may change the picture index the node is drawn with.
using TNodeImageEvent = std::function<void(fw::TObject* sender, int32_t nodeId, int32_t& imageIndex)>;

// A node's look while it is drawn; a handler may change the weight and the
// text colour, or clear defaultDraw to leave the node undrawn.
struct TNodeDrawLook {
    bool bold = false;
    bool ownColor = false; // false: the tree's usual text colour
    fw::TColor textColor = 0;
    bool selected = false; // as the node is drawn; changing it changes nothing
};
using TTreeCustomDrawEvent = std::function<void(fw::TObject* sender, const QRect& rect, bool& defaultDraw)>;
using TNodeCustomDrawEvent =
    std::function<void(fw::TObject* sender, int32_t nodeId, TNodeDrawLook& look, bool& defaultDraw)>;

// Asked before each node is made; the tree makes nodes of one class only,
// "TTreeNode", so a handler may only leave nodeClass as it is.
using TNodeClassEvent = std::function<void(fw::TObject* sender, std::string& nodeClass)>;

enum class TSortType { stNone, stData, stText, stBoth };
extern const fw::TEnumType SortTypeType;
// A set of TMultiSelectStyles ordinals.
using TMultiSelectStyle = uint32_t;
constexpr TMultiSelectStyle MultiSelectControl = 1u << 0;
constexpr TMultiSelectStyle MultiSelectShift = 1u << 1;
constexpr TMultiSelectStyle MultiSelectVisibleOnly = 1u << 2;
constexpr TMultiSelectStyle MultiSelectSiblingOnly = 1u << 3;
extern const fw::TEnumType MultiSelectStyleType;

extern const fw::TEventType NodeEventType;
extern const fw::TEventType NodeCompareEventType;
extern const fw::TEventType NodeImageEventType;
extern const fw::TEventType TreeCustomDrawEventType;
extern const fw::TEventType NodeCustomDrawEventType;
extern const fw::TEventType NodeClassEventType;
extern const fw::TEventType NodeAllowEventType;
extern const fw::TEventType NodeEditedEventType;

} // namespace e3
