#pragma once

#include <QString>
#include <QStringList>

// The passcodes a deployment's context manager trusts, held only as salted
// slow hashes ("pbkdf2-sha256$ROUNDS$SALT$HASH", base64): a participant that
// presents one of them may change the context.
class PasscodeTrust {
  public:
    PasscodeTrust() = default;
    // Verifiers that are not of the form above are skipped.
    explicit PasscodeTrust(const QStringList& verifiers);

    // The machine settings: every value under TrustedPasscodesKey is one
    // verifier (the value's name is free, e.g. the application's label).
    static PasscodeTrust FromSettings();
    // A verifier for a passcode, with a fresh random salt.
    static QString MakeVerifier(const QString& passcode);

    bool Trusts(const QString& passcode) const;
    int Count() const { return static_cast<int>(verifiers_.size()); }

  private:
    struct Verifier {
        int rounds;
        QByteArray salt;
        QByteArray hash;
    };
    QList<Verifier> verifiers_;
};

inline const QString TrustedPasscodesKey =
    QStringLiteral("Software\\Mervo\\Linkor\\SharedContext\\TrustedPasscodes");
