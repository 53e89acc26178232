#pragma once
// Property paths: the walk from an object along the steps of a path
// ("Panel1.Font.Size", "Items[2].Caption") to a published property, which
// sets, reads and binds it; and the name space the steps' names are found in
// (the current form's tree, "Client", the components, forms and frames the
// engine made). The form reader and the event sender both use it.
#include "client/road/MemoryTextStream.h"
#include "framework/Control.h"

#include <string>
#include <utility>
#include <vector>

namespace client {

// (TABORDER value, control) pairs and (PATH=value, object) pairs collected while
// a description is read, applied once at its end.
using TabOrderList = std::vector<std::pair<std::string, fw::Guard<fw::TComponent>>>;
using DeferredList = std::vector<std::pair<std::string, fw::Guard<fw::TObject>>>;

// Reads one value line and applies it to path on object.
void ReadAndSetProperty(const std::string& className, const std::string& path, fw::TObject* object,
                        TabOrderList* tabOrders, DeferredList* deferred, bool apply, TMemoryTextStream& stream);
// Writes a property from text. A path that reaches no writable property
// changes nothing; a value the property cannot take writes a line to the SOAP
// log and changes nothing; other errors propagate.
void SetPropertyByPath(fw::TObject* object, const std::string& path, const std::string& className,
                       const std::string& value);
// The current value as text ("true"/"false" for Booleans, enumerations by
// name); empty when the path reaches no readable property.
std::string GetPropertyText(const std::string& className, const std::string& path, fw::TObject* object);
// GetPropertyText written with WriteString.
void WritePropertyValue(TMemoryTextStream& stream, const std::string& className, const std::string& path,
                        fw::TObject* object);
// Puts the event list's handler of the same name into the event at path.
// Raises for a name the event list does not publish; an event the object does
// not publish is left alone.
void BindEventProperty(const std::string& className, const std::string& path, fw::TObject* object);
// Takes the component off the client's lists and frees it (deferred while a
// handler may still run).
void FreeEngineComponent(fw::TComponent* component);
// Whether the last step of path is an event property, or names no property
// and begins with "ON" (a reply entry binds an event only then, whatever else
// the path holds).
bool PathEndsInEvent(const std::string& className, const std::string& path, fw::TObject* object);
// Position (0-based) of the first "." or "[" in path; npos when none.
size_t PathSeparatorPos(const std::string& path);

// The component a name stands for: the current form's tree, "Client", the
// components made by _Create, forms and frames by alias, the frames, the trees
// of all forms. Reports "Parent <name> not found." when asked to.
fw::TComponent* FindComponentByName(fw::TComponent* root, const std::string& name, bool report);
// Only the tree of root (root itself, what it owns, its child controls).
fw::TComponent* FindInComponentTree(fw::TComponent* root, const std::string& name);
// OnMessage("ClientError", text) to the engine; the answer is dropped.
void ReportClientError(const std::string& text);
// The text of a path up to its first "." or "[", and the rest ("[" kept).
std::pair<std::string, std::string> SplitPath(const std::string& path);

// The component a name in a description or a reply stands for: first in the
// tree of the form or frame being read, then as FindComponentByName finds it
// from the current form.
fw::TComponent* FindNamedComponent(const std::string& name, bool report);
// The form or frame whose description is being read: the names it uses are
// its own first, so a frame read while a form is current takes its own Panel1.
fw::Guard<fw::TComponent>& LoadingRoot();

} // namespace client
