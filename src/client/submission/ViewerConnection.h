#pragma once

namespace client {

// Gives the document viewer the client's texts and question box, lets it
// tell the other clients when it takes the PDF reader, and lists it among the
// client's forms while it exists.
void ConnectDocumentViewer();

} // namespace client
