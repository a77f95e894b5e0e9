#pragma once

#include <QSet>
#include <QString>

class Store;

// Loads a seed file (JSON: settings, intro text, contexts, users with their
// divisions and codes, peers, remote applications) into an empty store.
// Codes, phrases and secrets are hashed as they go in. False with a reason
// naming the entry at fault; nothing is stored then.
bool LoadSeed(const QString& path, Store& store, const QSet<QString>& applicationProcedures,
              QString& error);
