#pragma once

#include <QString>

// "HOST:PORT", a bare IPv6 address in brackets.
QString ServerAddress(const QString& host, int port);

// True for the host the component falls back on when no machine setting
// "Server" names one (the component writes that default back as the setting).
bool IsDefaultServer(const QString& host);

// A failed connect: where it was tried, then the component's own text; when
// no server was named anywhere, also which default was tried and how to name
// one.
QString ConnectFailureText(const QString& host, int port, const QString& componentText,
                           bool serverNamed);

// A line that points at --tls or --tls-ca when a failed connect looks like a
// TLS mismatch, or an empty text.
QString TlsHint(const QString& componentText, bool tls, bool caFileGiven);
