/*
 * Defines the runtime descriptors for the event handler types and enumerations declared in
 * Events.h. Each TEventType pairs a type name with the typeid of the std::function alias of the
 * same name, so the handler signature can be matched by either. Each TEnumType pairs an
 * enumeration's name with its value names. All are const objects declared extern in the header, so
 * every file that includes it shares the one instance defined here.
 */
#include "framework/Events.h"

namespace fw {

// The name string and the typeid are given separately, so a new event type needs both kept in step
// with its alias in the header.
const TEventType NotifyEventType {"TNotifyEvent", typeid(TNotifyEvent)};
const TEventType KeyEventType {"TKeyEvent", typeid(TKeyEvent)};
const TEventType KeyPressEventType {"TKeyPressEvent", typeid(TKeyPressEvent)};
const TEventType MouseEventType {"TMouseEvent", typeid(TMouseEvent)};
const TEventType MouseMoveEventType {"TMouseMoveEvent", typeid(TMouseMoveEvent)};
const TEventType CloseEventType {"TCloseEvent", typeid(TCloseEvent)};
const TEventType CloseQueryEventType {"TCloseQueryEvent", typeid(TCloseQueryEvent)};
const TEventType ProgressEventType {"TProgressEvent", typeid(TProgressEvent)};
const TEventType ContextPopupEventType {"TContextPopupEvent", typeid(TContextPopupEvent)};
const TEventType DragDropEventType {"TDragDropEvent", typeid(TDragDropEvent)};
const TEventType DragOverEventType {"TDragOverEvent", typeid(TDragOverEvent)};
const TEventType EndDragEventType {"TEndDragEvent", typeid(TEndDragEvent)};
const TEventType StartDragEventType {"TStartDragEvent", typeid(TStartDragEvent)};
const TEventType StartDockEventType {"TStartDockEvent", typeid(TStartDragEvent)};
const TEventType UnDockEventType {"TUnDockEvent", typeid(TUnDockEvent)};
const TEventType GetSiteInfoEventType {"TGetSiteInfoEvent", typeid(TGetSiteInfoEvent)};
const TEventType CanResizeEventType {"TCanResizeEvent", typeid(TCanResizeEvent)};
const TEventType MouseWheelEventType {"TMouseWheelEvent", typeid(TMouseWheelEvent)};
const TEventType MouseWheelUpDownEventType {"TMouseWheelUpDownEvent", typeid(TMouseWheelUpDownEvent)};
const TEventType ConstrainedResizeEventType {"TConstrainedResizeEvent", typeid(TConstrainedResizeEvent)};
const TEventType MovedEventType {"TMovedEvent", typeid(TMovedEvent)};
const TEventType ChangingEventType {"TChangingEvent", typeid(TChangingEvent)};
const TEventType SelectCellEventType {"TSelectCellEvent", typeid(TSelectCellEvent)};
const TEventType EditorClickEventType {"TEditorClickEvent", typeid(TEditorClickEvent)};
const TEventType LookBarClickEventType {"TLookBarClickEvent", typeid(TLookBarClickEvent)};
const TEventType InvalidRegNoEventType {"TInvalidRegNoEvent", typeid(TInvalidRegNoEvent)};
const TEventType HelpEventType {"THelpEvent", typeid(THelpEvent)};
const TEventType SectionClickEventType {"TSectionClickEvent", typeid(TSectionClickEvent)};
const TEventType CollButtonClickEventType {"TCollButtonClickEvent", typeid(TCollButtonClickEvent)};
const TEventType MaxValueEventType {"TMaxValueEvent", typeid(TMaxValueEvent)};
const TEventType ShortCutEventType {"TShortCutEvent", typeid(TShortCutEvent)};

// Value names follow the enumerators' declaration order, so index n names ordinal n: "mbMiddle"
// sits at index 2, and mbMiddle is 2.
const TEnumType MouseButtonType {"TMouseButton", {"mbLeft", "mbRight", "mbMiddle"}};
// The names follow TShiftStateBit's order, so index 2, "ssCtrl", matches ssCtrl == 2, the bit's
// ordinal within a TShiftState.
const TEnumType ShiftStateType {"TShiftState",
                                {"ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble"}};
const TEnumType CloseActionType {"TCloseAction", {"caNone", "caHide", "caFree", "caMinimize"}};
const TEnumType DragStateType {"TDragState", {"dsDragEnter", "dsDragLeave", "dsDragMove"}};

} // namespace fw
