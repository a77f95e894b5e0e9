#pragma once

#include <QString>
#include <chrono>

// The token text of the last request: emptied when each request starts, so a
// token is never reused from an earlier one.
QString& SharedTokenText();

// Posts the token request to GetSTSServer() over HTTPS and waits for the
// reply in a local event loop (timers and window events go on meanwhile), at
// most `limit`. The token is the reply body without its line breaks, taken
// only from a successful reply that is a well-formed XML document; a refused
// connection, a TLS failure, an error page, a reply too large or too late all
// give the empty token.
QString GetMyToken(std::chrono::milliseconds limit);
