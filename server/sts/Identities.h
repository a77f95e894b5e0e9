#pragma once

#include <QHash>
#include <QString>
#include <optional>

#include "linkor/server/sts/SamlAssertion.h"

// The demo token service's identities, by the common name of the client
// certificate that proves them.
class Identities {
  public:
    // Reads a JSON file {"identities": [{"certificate_name", "upn",
    // "subject_id", "secid"}, ...]}; empty with the reason on a mistake.
    static std::optional<Identities> Load(const QString& path, QString& error);

    std::optional<FederatedIdentity> ForCertificateName(const QString& name) const;

  private:
    QHash<QString, FederatedIdentity> byName_;
};
