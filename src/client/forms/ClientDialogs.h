#pragma once
// What the engine's file and folder dialogs need of the client: the callback
// events, the current form's event map and the attachment check.
#include "e3/dialogs/FileDialogs.h"
#include "e3/edits/Edit.h"

#include <memory>

namespace client {

class TClientCore;

std::unique_ptr<e3::IDialogHost> MakeDialogHost(TClientCore& client);
std::unique_ptr<e3::EditFeedback> MakeEditFeedback();

} // namespace client
